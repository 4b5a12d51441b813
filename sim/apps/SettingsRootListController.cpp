/*
 * Lists the installed settings bundles as link rows and turns a chosen row into that bundle's
 * page. The bundles are read once in init, the rows are built from them on first request, and the
 * row's "id" is what leads back to its bundle when it is opened.
 */
#include "SettingsRootListController.h"

#include "foundation/NSLog.h"
#include "foundation/NSMutableDictionary.h"

OBJC_IMPLEMENTATION(SettingsRootListController, PSListController)

SettingsRootListController* SettingsRootListController::init() {
    bundles_ = PreferenceBundle::installed();
    setTitle("Settings");
    return this;
}

std::shared_ptr<PSListController::SpecifierList> SettingsRootListController::specifiers() {
    // Built once: later calls return the same specifier objects, so pointers to rows stay
    // comparable.
    if (_specifiers) return _specifiers;
    _specifiers = std::make_shared<SpecifierList>();
    for (const auto& bundle : bundles_) {
        NSMutableDictionary row;
        row.setObject("PSLinkCell", "cell");
        row.setObject(bundle.label(), "label");
        row.setObject(bundle.name(), "id");
        row.setObject(bundle.principalClassName(), "detail");
        _specifiers->push_back(PSSpecifier::specifierWithProperties(row.root(), this));
    }
    return _specifiers;
}

std::shared_ptr<PSListController> SettingsRootListController::controllerForSpecifier(
    const std::shared_ptr<PSSpecifier>& specifier) {
    for (const auto& bundle : bundles_) {
        if (bundle.name() != specifier->identifier()) continue;
        std::string error;
        if (!bundle.load(&error)) {
            NSLog("cannot load the settings bundle %s", error.c_str());
            return nullptr;
        }
        // Looked up after the load, since the bundle's own code brings the class.
        Class principal = objc_getClass(bundle.principalClassName().c_str());
        auto page = std::dynamic_pointer_cast<PSListController>(class_createInstance(principal));
        if (!page) {
            NSLog("the settings bundle %s has no page class \"%s\"", bundle.name().c_str(),
                  bundle.principalClassName().c_str());
            return nullptr;
        }
        // Both are set before init, so the page can use them there.
        page->setBundlePath(bundle.devicePath());
        page->setSpecifier(specifier);
        return page->init() ? page : nullptr;
    }
    return nullptr;
}
