#pragma once
#include <functional>
#include <memory>
#include <string>

#include "Device.h"
#include "coregraphics/CGGeometry.h"
#include "substrate/InjectionLoader.h"
#include "uikit/UIStatusBar.h"

// The home screen process of a simulated device: it takes the device as its file
// system, lets the substrate loader inject the libraries whose filters name the
// home screen (Device::homeScreen), and makes status bars and the home screen's
// window.
class HomeScreenHost {
public:
    // Loads the injected libraries; DeviceError when one of them fails to load.
    explicit HomeScreenHost(const Device& device);

    const InjectionLoader::Report& loadReport() const { return report_; }

    // A status bar with bounds of the given size; a bare one has no items of its
    // own and a transparent background.
    std::shared_ptr<UIStatusBar> makeStatusBar(CGSize size, bool bare) const;
    // The home screen as big as the screen: wallpaper, the icons, and a status
    // bar of the screen's width over them. Tapping an application's icon calls
    // `open` with the application's program name.
    std::shared_ptr<UIView> makeWindow(CGSize screen, std::function<void(const std::string&)> open) const;
    // One layout pass over the view and its subviews.
    static void layoutPass(UIView& view);

private:
    InjectionLoader::Report report_;
};
