/*
 * Edits the inherited property-list tree in place, copying each key to get the null-terminated
 * string that the C library needs.
 */
#include "foundation/NSMutableDictionary.h"

OBJC_IMPLEMENTATION(NSMutableDictionary, NSDictionary)

std::shared_ptr<NSMutableDictionary> NSMutableDictionary::dictionaryWithContentsOfFile(std::string_view devicePath) {
    // The inherited loader would make a plain NSDictionary, so the shared read step is wrapped
    // again here.
    PlistPtr root = readDictionary(devicePath);
    return root ? std::make_shared<NSMutableDictionary>(std::move(root)) : nullptr;
}

void NSMutableDictionary::setObject(const NSNumber& number, std::string_view key) {
    // The tree takes ownership of the new node, hence release(): keeping it in the smart pointer
    // would free it twice.
    plist_dict_set_item(root_.get(), std::string(key).c_str(), makePlistNumber(number).release());
}

void NSMutableDictionary::setObject(std::string_view text, std::string_view key) {
    plist_dict_set_item(root_.get(), std::string(key).c_str(), makePlistString(text).release());
}

void NSMutableDictionary::removeObjectForKey(std::string_view key) {
    std::string k(key);
    if (plist_dict_get_item(root_.get(), k.c_str())) plist_dict_remove_item(root_.get(), k.c_str());
}
