#pragma once
#include <memory>

#include "Device.h"
#include "coregraphics/CGGeometry.h"
#include "preferences/PSRootController.h"
#include "substrate/InjectionLoader.h"

class PSListController;

// The Settings app process of a simulated device: it takes the device as its file
// system, lets the substrate loader inject the libraries whose filters name
// "Preferences" (first, so that their symbols are there for the bundles), and
// shows the root list of installed settings bundles on a navigation stack.
class SettingsHost {
public:
    static constexpr const char* executable = "Preferences";
    static constexpr CGSize screenSize{320, 568};

    // Loads the injected libraries and shows the root list; Device::Error when one
    // of the libraries fails to load.
    explicit SettingsHost(const Device& device);

    const InjectionLoader::Report& loadReport() const { return report_; }
    PSRootController& navigation() { return *navigation_; }
    // The page on top.
    PSListController& visiblePage() const;
    // Goes back one page; false on the root list.
    bool back();

private:
    InjectionLoader::Report report_;
    std::shared_ptr<PSRootController> navigation_;
};
