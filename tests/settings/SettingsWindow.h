#pragma once
// A window laid out as the Settings app lays out its own, top to bottom: status
// bar, navigation bar, and a stack of the settings bundle's pages whose first
// page is made by class name.

#include <memory>
#include <string>

#include "preferences/PSListController.h"
#include "preferences/PSRootController.h"
#include "uikit/UIStatusBar.h"
#include "uikit/UIWindow.h"

class SettingsWindow {
public:
    static constexpr CGSize size{320, 568};
    static constexpr CGFloat statusBarHeight = 20;
    static constexpr CGFloat contentTop = statusBarHeight + UINavigationBar::defaultHeight;

    SettingsWindow(const char* pageClass, const std::string& bundlePath) {
        window = UIWindow::alloc();
        window->initWithFrame(CGRect{{0, 0}, size});
        window->setBackgroundColor(UIColor::groupTableViewBackgroundColor());
        navigation = PSRootController::alloc();
        navigation->initWithFrame(CGRectMake(0, contentTop, size.width, size.height - contentTop));
        window->addSubview(std::static_pointer_cast<UIView>(navigation->view()->shared_from_this()));
        UINavigationBar* bar = navigation->navigationBar();
        bar->setFrame(CGRectMake(0, statusBarHeight, size.width, UINavigationBar::defaultHeight));
        window->addSubview(std::static_pointer_cast<UIView>(bar->shared_from_this()));
        statusBar = UIStatusBar::alloc();
        statusBar->initWithFrame(CGRectMake(0, 0, size.width, statusBarHeight));
        window->addSubview(statusBar);

        auto page = std::static_pointer_cast<PSListController>(class_createInstance(objc_getClass(pageClass)));
        page->init();
        page->setBundlePath(bundlePath);
        navigation->pushController(page);
    }

    PSListController& page() const { return *navigation->topController(); }
    // The cell of the top page's row with that identifier.
    PSTableCell* cell(const std::string& identifier) const {
        page().table()->layoutIfNeeded();
        return page().cachedCellForSpecifierID(identifier);
    }
    // A point in the view's middle, in the window's coordinates.
    static CGPoint middleOf(const UIView* view) {
        return view->convertPoint(CGPointMake(view->bounds().size.width / 2, view->bounds().size.height / 2), nullptr);
    }

    std::shared_ptr<UIWindow> window;
    std::shared_ptr<UIStatusBar> statusBar;
    std::shared_ptr<PSRootController> navigation;
};
