/*
 * Sets up the Settings process on one device and forwards page queries and back steps to a
 * navigation stack whose bottom page is the root list.
 */
#include "SettingsHost.h"

#include "SettingsRootListController.h"
#include "foundation/DeviceRoot.h"

SettingsHost::SettingsHost(const Device& device) {
    // Set before loading, so that injected code already finds its files under this device's root.
    DeviceRoot::set(device.root());
    report_ = InjectionLoader::loadLibrariesFor(executable);
    if (!report_.errors.empty()) throw Device::Error("cannot load " + report_.errors.front());
    navigation_ = PSRootController::alloc();
    navigation_->initWithFrame(CGRect{{0, 0}, screenSize});
    auto root = SettingsRootListController::alloc();
    root->init();
    navigation_->pushController(root);
}

PSListController& SettingsHost::visiblePage() const { return *navigation_->topController(); }

bool SettingsHost::back() { return navigation_->popController() != nullptr; }
