#pragma once
#include <plist/plist.h>

#include <filesystem>
#include <functional>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/NSNumber.h"

struct PlistFree {
    void operator()(plist_t node) const { plist_free(node); }
};
// An owned property-list tree.
using PlistPtr = std::unique_ptr<void, PlistFree>;

// A borrowed view of one node inside a property-list tree (libplist underneath).
// A default-made node stands for "nothing": an absent key or item.
class PlistNode {
public:
    PlistNode() = default;
    explicit PlistNode(plist_t node) : node_(node) {}

    explicit operator bool() const { return node_ != nullptr; }
    plist_t get() const { return node_; }
    plist_type type() const;

    // Booleans, integers and reals read as numbers; anything else gives nothing.
    std::optional<NSNumber> number() const;
    std::optional<std::string> string() const;

    // Dictionary access; an absent key, or a node that is no dictionary, gives nothing.
    PlistNode objectForKey(std::string_view key) const;
    std::vector<std::string> allKeys() const;
    // Calls `block` with each key and its value, in the dictionary's order,
    // without copying the keys into a list first.
    void enumerateKeysAndObjects(const std::function<void(std::string_view key, PlistNode value)>& block) const;
    // Array access.
    std::vector<PlistNode> items() const;

private:
    plist_t node_ = nullptr;
};

// A new node holding the number in its own type: boolean, integer or real.
PlistPtr makePlistNumber(const NSNumber& number);
PlistPtr makePlistString(std::string_view text);
