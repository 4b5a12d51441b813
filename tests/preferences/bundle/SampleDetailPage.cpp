/*
 * Loads the rows of "Detail" on the first request and returns the cached list afterwards.
 */
#include "SampleDetailPage.h"

OBJC_IMPLEMENTATION(SampleDetailPage, PSListController)

std::shared_ptr<PSListController::SpecifierList> SampleDetailPage::specifiers() {
    if (!_specifiers) _specifiers = loadSpecifiersFromPlistName("Detail", this);
    return _specifiers;
}
