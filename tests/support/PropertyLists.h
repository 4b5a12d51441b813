#pragma once
// Property lists as tests write them: XML around a body, the same in binary
// (as libplist writes it), and a dictionary parsed from its entries.

#include <plist/plist.h>

#include <cstdint>
#include <string>

#include "foundation/PropertyListFile.h"

// A whole XML property list around `body`, "<dict>...</dict>" say.
inline std::string plistXml(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">" + body + "</plist>\n";
}

// The same property list in libplist's binary form.
inline std::string binaryPlist(const std::string& xmlText) {
    plist_t root = nullptr;
    plist_from_xml(xmlText.data(), static_cast<uint32_t>(xmlText.size()), &root);
    char* bytes = nullptr;
    uint32_t length = 0;
    plist_to_bin(root, &bytes, &length);
    std::string result(bytes, length);
    plist_to_bin_free(bytes);
    plist_free(root);
    return result;
}

// A dictionary of the given entries ("<key>enabled</key><true/>..."), parsed as
// the readers parse a file.
inline PlistPtr plistDictionary(const std::string& entries) {
    return PropertyListFile::parse("<plist version=\"1.0\"><dict>" + entries + "</dict></plist>");
}
