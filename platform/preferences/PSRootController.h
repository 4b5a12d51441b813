#pragma once
#include <memory>
#include <vector>

#include "coregraphics/CGGeometry.h"
#include "objc/NSObject.h"
#include "uikit/UINavigationBar.h"

class PSListController;

// The navigation stack of a settings app: the pages shown, the last on top, and
// a navigation bar that follows the stack (the top page's title, and a back
// button titled after the page below it, which pops the top page).
//
// The root controller's view holds the top page's view, sized to the view's
// bounds; the host places the view and the navigation bar on its screen.
class PSRootController : public NSObject {
    OBJC_INTERFACE(PSRootController)
public:
    PSRootController() = default;

    // Makes the view with that frame (in the host's coordinates) and the
    // navigation bar.
    PSRootController* initWithFrame(CGRect frame);
    CGRect frame() const { return frame_; }
    // Moves and resizes the view; the top page's view follows.
    void setFrame(CGRect frame);
    // Null until initialised; owned by the root controller.
    UIView* view() const { return view_.get(); }
    UINavigationBar* navigationBar() const { return navigationBar_.get(); }

    // Shows the page on top: it becomes the page's root controller and its view
    // is loaded and shown.
    void pushController(std::shared_ptr<PSListController> controller);
    // Takes the top page away and gives it; the page below is shown again. The
    // first page stays, and popping it gives null.
    std::shared_ptr<PSListController> popController();
    PSListController* topController() const;
    const std::vector<std::shared_ptr<PSListController>>& controllers() const { return controllers_; }

    // The back button's action: pops the top page.
    void backButtonTapped(id sender);

private:
    // Puts the top page's view in the view and the bar in step with the stack.
    void showTopController();

    CGRect frame_ = CGRectZero;
    std::shared_ptr<UIView> view_;
    std::shared_ptr<UINavigationBar> navigationBar_;
    std::vector<std::shared_ptr<PSListController>> controllers_;
};
