#pragma once
#include <cstddef>
#include <optional>
#include <string_view>

// The shape of the tree a binary property list holds, read from its object
// table before libplist parses it. libplist 2.2's binary reader recurses once
// per level and builds an object anew for every reference to it, so a few
// hundred bytes can overflow the stack or ask for millions of values; it also
// keeps a UTF-16 text's length past an inner U+0000, and its key reader stops
// the process on such a key.
struct BinaryPropertyListShape {
    std::size_t depth = 0;    // values on the longest path from the root, the root included
    std::size_t values = 0;   // values and keys once every reference is built
    bool utf16HoldsNul = false;  // some UTF-16 text holds U+0000

    // The shape under the root object. Nothing when the bytes are no binary
    // property list this can follow (a trailer, object or reference out of
    // range, a container that holds itself), or as soon as the tree nests
    // deeper than maximumDepth or grows beyond maximumValues.
    static std::optional<BinaryPropertyListShape> of(std::string_view bytes, std::size_t maximumDepth,
                                                     std::size_t maximumValues);
};
