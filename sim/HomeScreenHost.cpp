/*
 * Plays the home screen process: sets the device root, loads the injected libraries, then makes
 * and lays out status bars.
 */
#include "HomeScreenHost.h"

#include "foundation/DeviceRoot.h"

HomeScreenHost::HomeScreenHost(const Device& device) {
    // Set before loading, so that injected code already finds the device's files.
    DeviceRoot::set(device.root());
    report_ = InjectionLoader::loadLibrariesFor(executable);
    if (!report_.errors.empty()) throw Device::Error("cannot load " + report_.errors.front());
}

std::shared_ptr<UIStatusBar> HomeScreenHost::makeStatusBar(CGSize size, bool bare) const {
    auto statusBar = UIStatusBar::alloc();
    statusBar->initWithFrame(CGRectMake(0, 0, size.width, size.height));
    if (bare) statusBar->removeItems();
    return statusBar;
}

void HomeScreenHost::layoutPass(UIView& view) {
    // Marking the view first makes the pass run even when nothing has changed.
    view.setNeedsLayout();
    view.layoutIfNeeded();
}
