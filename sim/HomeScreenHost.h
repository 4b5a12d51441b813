#pragma once
#include <memory>

#include "Device.h"
#include "coregraphics/CGGeometry.h"
#include "substrate/InjectionLoader.h"
#include "uikit/UIStatusBar.h"

// The home screen process of a simulated device: it takes the device as its file
// system, lets the substrate loader inject the libraries whose filters name
// "SpringBoard", and makes status bars.
class HomeScreenHost {
public:
    static constexpr const char* executable = "SpringBoard";

    // Loads the injected libraries; Device::Error when one of them fails to load.
    explicit HomeScreenHost(const Device& device);

    const InjectionLoader::Report& loadReport() const { return report_; }

    // A status bar with bounds of the given size; a bare one has no items of its
    // own and a transparent background.
    std::shared_ptr<UIStatusBar> makeStatusBar(CGSize size, bool bare) const;
    // One layout pass over the view and its subviews.
    static void layoutPass(UIView& view);

private:
    InjectionLoader::Report report_;
};
