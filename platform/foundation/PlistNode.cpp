/*
 * Reads typed values out of a borrowed libplist tree and makes new number and text nodes. Each
 * reader checks type() first, so an empty node or one of another type gives an empty result
 * instead of reaching a libplist getter. Child nodes are views into the same tree and stay usable
 * only while its owner keeps it, whereas the two make functions return nodes the caller owns.
 */
#include "foundation/PlistNode.h"

#include <cstdint>
#include <cstring>

plist_type PlistNode::type() const { return node_ ? plist_get_node_type(node_) : PLIST_NONE; }

std::optional<NSNumber> PlistNode::number() const {
    switch (type()) {
    case PLIST_BOOLEAN: {
        uint8_t value = 0;
        plist_get_bool_val(node_, &value);
        return NSNumber::numberWithBool(value != 0);
    }
    case PLIST_UINT: {
        // libplist keeps every integer as 64 unsigned bits; negative ones come back
        // as their two's complement.
        uint64_t value = 0;
        plist_get_uint_val(node_, &value);
        // The cast restores the sign: 18446744073709551615 reads as -1. An unsigned value of 2^63
        // or more therefore also reads as negative.
        return NSNumber::numberWithLongLong(static_cast<int64_t>(value));
    }
    case PLIST_REAL: {
        double value = 0;
        plist_get_real_val(node_, &value);
        return NSNumber::numberWithDouble(value);
    }
    default:
        return std::nullopt;
    }
}

std::optional<std::string> PlistNode::string() const {
    if (type() != PLIST_STRING) return std::nullopt;
    uint64_t length = 0;
    const char* text = plist_get_string_ptr(node_, &length);
    // The recorded length can run past what a copy holds: a copy stops at the
    // first NUL character, the length does not.
    return text ? std::string(text, strnlen(text, length)) : std::string();
}

PlistNode PlistNode::objectForKey(std::string_view key) const {
    if (type() != PLIST_DICT) return {};
    // The view need not end in a NUL, so a std::string copy supplies one. A missing key comes back
    // null, which makes an empty node.
    return PlistNode(plist_dict_get_item(node_, std::string(key).c_str()));
}

std::vector<std::string> PlistNode::allKeys() const {
    std::vector<std::string> keys;
    enumerateKeysAndObjects([&](std::string_view key, PlistNode) { keys.emplace_back(key); });
    return keys;
}

// The key's characters are freed as soon as block returns, so a caller that keeps a key must copy
// it, as allKeys() does.
void PlistNode::enumerateKeysAndObjects(const std::function<void(std::string_view key, PlistNode value)>& block) const {
    if (type() != PLIST_DICT) return;
    plist_dict_iter iter = nullptr;
    plist_dict_new_iter(node_, &iter);
    for (;;) {
        char* key = nullptr;
        plist_t value = nullptr;
        plist_dict_next_item(node_, iter, &key, &value);
        if (!key) break;
        block(key, PlistNode(value));
        free(key);
    }
    free(iter);
}

std::vector<PlistNode> PlistNode::items() const {
    std::vector<PlistNode> result;
    if (type() != PLIST_ARRAY) return result;
    uint32_t count = plist_array_get_size(node_);
    for (uint32_t i = 0; i < count; ++i) result.emplace_back(plist_array_get_item(node_, i));
    return result;
}

PlistPtr makePlistNumber(const NSNumber& number) {
    switch (number.kind()) {
    case NSNumber::Kind::boolean:
        return PlistPtr(plist_new_bool(number.boolValue()));
    case NSNumber::Kind::integer:
        // A negative number is stored as its two's complement, which number() turns back.
        return PlistPtr(plist_new_uint(static_cast<uint64_t>(number.longLongValue())));
    case NSNumber::Kind::real:
        break;
    }
    return PlistPtr(plist_new_real(number.doubleValue()));
}

PlistPtr makePlistString(std::string_view text) { return PlistPtr(plist_new_string(std::string(text).c_str())); }
