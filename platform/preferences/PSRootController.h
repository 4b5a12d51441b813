#pragma once
#include <memory>
#include <vector>

#include "coregraphics/CGGeometry.h"
#include "objc/NSObject.h"

class PSListController;

// The navigation stack of a settings app: the pages shown, the last on top, each
// sized to the screen.
class PSRootController : public NSObject {
    OBJC_INTERFACE(PSRootController)
public:
    PSRootController() = default;

    // The screen the pages fill.
    PSRootController* initWithFrame(CGRect screen);
    CGRect frame() const { return frame_; }

    // Shows the page on top: it becomes the page's root controller and its view
    // is loaded.
    void pushController(std::shared_ptr<PSListController> controller);
    // Takes the top page away and gives it; the first page stays, and popping it
    // gives null.
    std::shared_ptr<PSListController> popController();
    PSListController* topController() const;
    const std::vector<std::shared_ptr<PSListController>>& controllers() const { return controllers_; }

private:
    CGRect frame_ = CGRectZero;
    std::vector<std::shared_ptr<PSListController>> controllers_;
};
