/*
 * Serves the rows of "Root" and answers two actions by the selector names registered below.
 */
#include "SamplePage.h"

#include "SampleCounterCell.h"

OBJC_IMPLEMENTATION(SamplePage, PSListController,
                    {"resetCounter", objc::method<&SamplePage::resetCounter>()},
                    {"remember:", objc::method<&SamplePage::remember>()})

std::shared_ptr<PSListController::SpecifierList> SamplePage::specifiers() {
    if (!_specifiers) _specifiers = loadSpecifiersFromPlistName("Root", this);
    return _specifiers;
}

void SamplePage::resetCounter() {
    ++resets_;
    // The count above rises even when no counter cell is cached; the cast then gives null and
    // nothing is reset.
    if (auto* counter = dynamic_cast<SampleCounterCell*>(cachedCellForSpecifierID("counter"))) counter->reset();
}

void SamplePage::remember(id specifier) {
    // An object that is not a specifier leaves the last identifier in place.
    if (auto* row = dynamic_cast<PSSpecifier*>(specifier)) remembered_ = row->identifier();
}
