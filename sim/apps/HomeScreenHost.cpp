/*
 * Prepares the home screen process and builds its views. The constructor must succeed before views
 * are made, since it points file access at the device and loads the injected libraries first. The
 * window then stacks the icon page below a status bar.
 */
#include "HomeScreenHost.h"

#include "DeviceModel.h"
#include "HomeScreenView.h"
#include "foundation/DeviceRoot.h"
#include "uikit/UIWindow.h"

HomeScreenHost::HomeScreenHost(const Device& device) {
    DeviceRoot::set(device.root());
    report_ = InjectionLoader::loadLibrariesFor(Device::homeScreen);
    // Any failed library stops the start, but the message names just the first one.
    if (!report_.errors.empty()) throw DeviceError("cannot load " + report_.errors.front());
}

std::shared_ptr<UIStatusBar> HomeScreenHost::makeStatusBar(CGSize size, bool bare) const {
    auto statusBar = UIStatusBar::alloc();
    statusBar->initWithFrame(CGRectMake(0, 0, size.width, size.height));
    if (bare) statusBar->removeItems();
    return statusBar;
}

std::shared_ptr<UIView> HomeScreenHost::makeWindow(CGSize screen, std::function<void(const std::string&)> open) const {
    auto window = UIWindow::alloc();
    window->initWithFrame(CGRectMake(0, 0, screen.width, screen.height));
    window->setBackgroundColor(UIColor::colorWithRed(0.11, 0.20, 0.36, 1));
    const CGFloat barHeight = DeviceModel::statusBarHeight;
    auto homeScreen = HomeScreenView::alloc();
    // Starts below the bar: with a bar 20 high, a 568 high screen leaves 548 for the icons.
    homeScreen->initWithFrame(CGRectMake(0, barHeight, screen.width, screen.height - barHeight));
    homeScreen->setOpenHandler(std::move(open));
    // When the screen turns, the window takes its new size and these follow it.
    homeScreen->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
    window->addSubview(homeScreen);
    auto statusBar = makeStatusBar(CGSizeMake(screen.width, barHeight), false);
    statusBar->setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
    // Added after the icon page, so it lies on top.
    window->addSubview(statusBar);
    return window;
}

void HomeScreenHost::layoutPass(UIView& view) {
    // Marks the view first, because layoutIfNeeded alone may skip one whose layout is not pending.
    view.setNeedsLayout();
    view.layoutIfNeeded();
}
