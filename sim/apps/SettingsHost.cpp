/*
 * Builds the Settings window once and resizes it on demand. The constructor points the process at
 * the device, loads the injected libraries, makes the window's views, and last pushes the root
 * list, so the first page arrives on a stack that already has its final frame. setScreenSize holds
 * the whole layout and serves both the constructor and later turns of the screen.
 */
#include "SettingsHost.h"

#include "SettingsRootListController.h"
#include "foundation/DeviceRoot.h"

namespace {

constexpr CGFloat statusBarHeight = DeviceModel::statusBarHeight;
constexpr CGFloat contentTop = statusBarHeight + UINavigationBar::defaultHeight;

}  // namespace

SettingsHost::SettingsHost(const Device& device, CGSize screenSize) {
    DeviceRoot::set(device.root());
    report_ = InjectionLoader::loadLibrariesFor(Device::settingsApp);
    if (!report_.errors.empty()) throw DeviceError("cannot load " + report_.errors.front());

    window_ = UIWindow::alloc();
    window_->initWithFrame(CGRect{{0, 0}, screenSize});
    window_->setBackgroundColor(UIColor::groupTableViewBackgroundColor());
    navigation_ = PSRootController::alloc();
    navigation_->initWithFrame(CGRectMake(0, contentTop, screenSize.width, screenSize.height - contentTop));
    window_->addSubview(std::static_pointer_cast<UIView>(navigation_->view()->shared_from_this()));
    window_->addSubview(std::static_pointer_cast<UIView>(navigation_->navigationBar()->shared_from_this()));
    statusBar_ = UIStatusBar::alloc();
    statusBar_->initWithFrame(CGRectMake(0, 0, screenSize.width, statusBarHeight));
    window_->addSubview(statusBar_);
    // Gives the navigation bar its first frame, which nothing above has set.
    setScreenSize(screenSize);

    auto root = SettingsRootListController::alloc();
    root->init();
    navigation_->pushController(root);
}

PSListController& SettingsHost::visiblePage() const { return *navigation_->topController(); }

void SettingsHost::setScreenSize(CGSize size) {
    window_->setFrame(CGRect{{0, 0}, size});
    statusBar_->setFrame(CGRectMake(0, 0, size.width, statusBarHeight));
    navigation_->navigationBar()->setFrame(CGRectMake(0, statusBarHeight, size.width, UINavigationBar::defaultHeight));
    // The page gets what the two bars leave: on a screen 568 high, 568 − 64 = 504.
    navigation_->setFrame(CGRectMake(0, contentTop, size.width, size.height - contentTop));
}
