#pragma once
#include <memory>
#include <vector>

#include "PreferenceBundle.h"
#include "preferences/PSListController.h"

// The first page of the Settings app, titled "Settings": one link row per
// installed settings bundle, sorted by label. Opening a row loads its bundle and shows the bundle's
// principal page.
class SettingsRootListController : public PSListController {
    OBJC_INTERFACE(SettingsRootListController)
public:
    SettingsRootListController() = default;

    // Reads the bundles installed on the current device and sets the title.
    SettingsRootListController* init() override;
    const std::vector<PreferenceBundle>& bundles() const { return bundles_; }

    std::shared_ptr<SpecifierList> specifiers() override;
    // Loads the row's bundle and makes its principal page, with the bundle as the
    // page's bundle. Null, with a log line, when the bundle cannot be loaded or has
    // no such page class.
    std::shared_ptr<PSListController> controllerForSpecifier(const std::shared_ptr<PSSpecifier>& specifier) override;

private:
    std::vector<PreferenceBundle> bundles_;
};
