/*
 * Loads the "Color" list on first use and returns the kept one afterwards.
 */
#include "SampleColorPage.h"

OBJC_IMPLEMENTATION(SampleColorPage, PSListController)

std::shared_ptr<PSListController::SpecifierList> SampleColorPage::specifiers() {
    if (!_specifiers) _specifiers = loadSpecifiersFromPlistName("Color", this);
    return _specifiers;
}
