#pragma once
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/PlistNode.h"
#include "objc/NSObject.h"

// A dictionary of property-list values with string keys.
class NSDictionary : public NSObject {
    OBJC_INTERFACE(NSDictionary)
public:
    NSDictionary();
    // Takes over a tree whose root must be a dictionary.
    explicit NSDictionary(PlistPtr root);

    // The dictionary stored in the file at a device path; nothing when the file is
    // missing, unreadable, not a property list, or its root is not a dictionary.
    static std::shared_ptr<NSDictionary> dictionaryWithContentsOfFile(std::string_view devicePath);

    PlistNode objectForKey(std::string_view key) const { return root().objectForKey(key); }
    std::vector<std::string> allKeys() const { return root().allKeys(); }
    std::size_t count() const;
    PlistNode root() const { return PlistNode(root_.get()); }

    // Writes the XML encoding to a device path. Every write goes through a
    // temporary file and a rename, so `atomically` is always honoured. A failed
    // write, one that would pass a reader's limits included, leaves the old
    // file as it was and is logged with its reason.
    bool writeToFile(std::string_view devicePath, bool atomically) const;

protected:
    static PlistPtr readDictionary(std::string_view devicePath);

    PlistPtr root_;
};
