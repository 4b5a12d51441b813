#pragma once
#include <cstddef>
#include <string_view>

#include "foundation/PlistNode.h"

// Reading and writing property-list files, for every part of the platform that
// keeps settings or descriptions in them.
class PropertyListFile {
public:
    // Files above this size are not parsed: the parser's recursion overflows the
    // stack on deeply nested input of a few hundred KiB, and real settings and
    // description files are a few KiB.
    static constexpr std::size_t maximumSize = 64 * 1024;

    // Parses XML or binary bytes. Gives nothing for bytes that are not a property
    // list or are larger than maximumSize. A UTF-8 byte-order mark is skipped.
    static PlistPtr parse(std::string_view bytes);
    // Reads and parses the file at a host path; nothing when it is missing or unreadable.
    static PlistPtr read(const std::filesystem::path& hostPath);
    // Writes the XML encoding. Atomically: to a temporary file in the same folder,
    // flushed to disk, then renamed over the target, so a reader sees the old file
    // or the new one, never a part. False when any step fails; the old file then
    // stays as it was.
    static bool writeAtomically(PlistNode root, const std::filesystem::path& hostPath);
};
