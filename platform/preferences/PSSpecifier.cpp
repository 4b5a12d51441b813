/*
 * Turns one property list dictionary into a row description with typed getters. The factory copies
 * the dictionary and settles the cell type once, while the getters look their entries up afresh at
 * each call.
 */
#include "preferences/PSSpecifier.h"

OBJC_IMPLEMENTATION(PSSpecifier, NSObject)

PSSpecifier::PSSpecifier() : properties_(std::make_shared<NSDictionary>()) {}

std::shared_ptr<PSSpecifier> PSSpecifier::specifierWithProperties(PlistNode properties, NSObject* target) {
    auto specifier = PSSpecifier::alloc();
    // Anything but a dictionary leaves the constructor's empty one in place, so lookups still work
    // and the row becomes static text. The copy lets the specifier outlive the parsed list.
    if (properties.type() == PLIST_DICT)
        specifier->properties_ = std::make_shared<NSDictionary>(PlistPtr(plist_copy(properties.get())));
    // Reads the properties, so it has to follow their assignment.
    specifier->cellType_ = cellTypeFromString(specifier->stringForKey("cell"));
    specifier->target_ = target;
    return specifier;
}

PSCellType PSSpecifier::cellTypeFromString(std::string_view text) {
    if (text == "PSGroupCell") return PSGroupCell;
    if (text == "PSLinkCell") return PSLinkCell;
    if (text == "PSSwitchCell") return PSSwitchCell;
    if (text == "PSSegmentCell") return PSSegmentCell;
    if (text == "PSButtonCell") return PSButtonCell;
    return PSStaticTextCell;
}

std::string PSSpecifier::stringForKey(std::string_view key) const {
    return propertyForKey(key).string().value_or("");
}

std::string PSSpecifier::identifier() const {
    std::string id = stringForKey("id");
    return id.empty() ? name() : id;
}

std::vector<NSNumber> PSSpecifier::validValues() const {
    std::vector<NSNumber> values;
    for (PlistNode item : propertyForKey("validValues").items())
        if (auto number = item.number()) values.push_back(*number);
    return values;
}

std::vector<std::string> PSSpecifier::validTitles() const {
    std::vector<std::string> titles;
    // An item that is not text still takes a place, as an empty string, so later titles keep their
    // positions.
    for (PlistNode item : propertyForKey("validTitles").items()) titles.push_back(item.string().value_or(""));
    return titles;
}
