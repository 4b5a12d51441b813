/*
 * Fills the cell's detail text with the string from sampleGreeting(), once, after the base
 * initialiser has succeeded.
 */
#include "SampleGreetingCell.h"

// Defined by the injected library (SampleInjected.cpp).
extern "C" const char* sampleGreeting();

OBJC_IMPLEMENTATION(SampleGreetingCell, PSTableCell)

UITableViewCell* SampleGreetingCell::initWithStyle(NSInteger style, const std::string& reuseIdentifier) {
    if (!PSTableCell::initWithStyle(style, reuseIdentifier)) return nullptr;
    detailTextLabel()->setText(sampleGreeting());
    return this;
}
