// Feeds arbitrary bytes to the settings reader: parse, check the root, read every
// key the way the tweak library and the settings pages do, and encode the tree
// as the settings pages would write it back. None of it may crash, and what
// the writer would write must read back as the same tree.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "foundation/PropertyListFile.h"

namespace {

void readEveryKey(const PlistNode& dictionary) {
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
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlistPtr root = PropertyListFile::parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (!root || plist_get_node_type(root.get()) != PLIST_DICT) return 0;
    PlistNode dictionary(root.get());
    readEveryKey(dictionary);

    // The writer never writes what the reader refuses, and what it writes is
    // read back whole: encoding it again gives the same bytes.
    auto written = PropertyListFile::encode(dictionary);
    if (!written) return 0;
    PlistPtr reread = PropertyListFile::parse(*written);
    if (!reread) std::abort();
    auto rewritten = PropertyListFile::encode(PlistNode(reread.get()));
    if (!rewritten || *rewritten != *written) std::abort();
    return 0;
}
