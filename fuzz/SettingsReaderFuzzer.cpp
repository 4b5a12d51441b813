// Feeds arbitrary bytes to the settings reader: parse, check the root, read every
// key the way the tweak library and the settings pages do, and write the tree
// back out as the settings pages would. None of it may crash.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "foundation/PropertyListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlistPtr root = PropertyListFile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return 0;
    PlistNode dictionary(root.get());
    for (const auto& key : dictionary.allKeys()) {
        PlistNode value = dictionary.objectForKey(key);
        if (auto number = value.number()) {
            (void)number->boolValue();
            (void)number->intValue();
            (void)number->integerValue();
            (void)number->floatValue();
        }
        (void)value.string();
        (void)value.items();
    }
    char* xml = nullptr;
    uint32_t length = 0;
    plist_to_xml(root.get(), &xml, &length);
    if (xml) plist_to_xml_free(xml);
    return 0;
}
