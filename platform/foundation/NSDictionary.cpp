/*
 * Loads property-list files into an owned tree and writes that tree back, with device paths
 * resolved under the device root both ways.
 */
#include "foundation/NSDictionary.h"

#include "foundation/DeviceRoot.h"
#include "foundation/NSLog.h"
#include "foundation/PropertyListFile.h"

OBJC_IMPLEMENTATION(NSDictionary, NSObject)

NSDictionary::NSDictionary() : root_(plist_new_dict()) {}

NSDictionary::NSDictionary(PlistPtr root) : root_(std::move(root)) {}

PlistPtr NSDictionary::readDictionary(std::string_view devicePath) {
    PlistPtr root = PropertyListFile::read(DeviceRoot::resolveToText(devicePath).c_str());
    // A file may parse well and still hold an array or a string at its root; the tree is then
    // freed on return, and callers see the same null as for a failed read.
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return nullptr;
    return root;
}

std::shared_ptr<NSDictionary> NSDictionary::dictionaryWithContentsOfFile(std::string_view devicePath) {
    PlistPtr root = readDictionary(devicePath);
    return root ? std::make_shared<NSDictionary>(std::move(root)) : nullptr;
}

std::size_t NSDictionary::count() const { return plist_dict_get_size(root_.get()); }

bool NSDictionary::writeToFile(std::string_view devicePath, bool /*atomically*/) const {
    std::string error;
    if (PropertyListFile::writeAtomically(root(), DeviceRoot::resolve(devicePath), &error)) return true;
    // The path view need not end in a null character, so its length is passed along.
    NSLog("%.*s is not written: %s", static_cast<int>(devicePath.size()), devicePath.data(), error.c_str());
    return false;
}
