#pragma once
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "foundation/PlistNode.h"

// Reading and writing property-list files, for every part of the platform that
// keeps settings or descriptions in them.
//
// Readers and the writer share one set of limits, so a file that was written
// can always be read again. Real settings and description files are a few KiB
// and two or three levels deep.
class PropertyListFile {
public:
    // Bytes in a file. Bounds the memory a read takes.
    static constexpr std::size_t maximumSize = 64 * 1024;
    // Values on the longest path from the root, the root included. libplist
    // 2.2 recurses per level in its binary reader and in its writer.
    static constexpr std::size_t maximumDepth = 256;
    // Values and keys in the tree. A binary file can refer to one value many
    // times; libplist builds it anew for each reference.
    static constexpr std::size_t maximumValues = 64 * 1024;

    // Parses XML or binary bytes. Gives nothing for bytes that are not a property
    // list or that pass a limit. A UTF-8 byte-order mark is skipped. A text that
    // holds a NUL character reads as the characters before it.
    static PlistPtr parse(std::string_view bytes);
    // Reads and parses the file at a host path; nothing when it is missing,
    // unreadable or not a regular file. Never waits for a writer (a FIFO).
    static PlistPtr read(const std::filesystem::path& hostPath);
    static PlistPtr read(const char* hostPath);
    // The XML encoding the writer writes; nothing, with the reason in *error
    // when given, for a tree that passes a limit.
    static std::optional<std::string> encode(PlistNode root, std::string* error = nullptr);
    // Writes the XML encoding. Atomically: to a temporary file in the same folder,
    // flushed to disk, then renamed over the target, so a reader sees the old file
    // or the new one, never a part. The new file's mode is 0644 less the
    // process's umask, as for any file it makes. Temporary files that writers
    // killed before their rename left behind are removed first. False, with the
    // reason in *error when given, when any step fails or the file would pass a
    // limit; the old file then stays as it was.
    static bool writeAtomically(PlistNode root, const std::filesystem::path& hostPath, std::string* error = nullptr);
};
