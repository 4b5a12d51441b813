#pragma once
#include <memory>

#include "Device.h"
#include "DeviceModel.h"
#include "SettingsApp.h"
#include "coregraphics/CGGeometry.h"
#include "preferences/PSRootController.h"
#include "substrate/InjectionLoader.h"
#include "uikit/UIStatusBar.h"
#include "uikit/UIWindow.h"

class PSListController;

// The Settings app process of a simulated device: it takes the device as its file
// system, lets the substrate loader inject the libraries whose filters name the
// Settings app, Device::settingsApp (first, so that their symbols are there for
// the bundles, and the status bar hook is in place before the app's status bar
// is made), and shows the root list of installed settings bundles on a
// navigation stack.
//
// Its window is what the screen shows, in screen points, top to bottom:
//   status bar        (0, 0, W, 20), the app's own, laid out by normal layout passes
//   navigation bar    (0, 20, W, 44), the top page's title and a back button
//   the top page      (0, 64, W, H − 64)
class SettingsHost : public SettingsApp {
public:
    // Loads the injected libraries and shows the root list on a screen of that
    // size; DeviceError when one of the libraries fails to load.
    explicit SettingsHost(const Device& device, CGSize screenSize = DeviceModel::defaultModel().size());

    const InjectionLoader::Report& loadReport() const { return report_; }
    // The view to draw and to send touches to.
    UIWindow& window() const override { return *window_; }
    UIStatusBar& statusBar() const { return *statusBar_; }
    PSRootController& navigation() const override { return *navigation_; }
    // The page on top.
    PSListController& visiblePage() const;

    CGSize screenSize() const override { return window_->bounds().size; }
    // Lays the window out for a screen of another size.
    void setScreenSize(CGSize size) override;

private:
    InjectionLoader::Report report_;
    std::shared_ptr<UIWindow> window_;
    std::shared_ptr<UIStatusBar> statusBar_;
    std::shared_ptr<PSRootController> navigation_;
};
