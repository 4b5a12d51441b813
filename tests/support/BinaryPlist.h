#pragma once
// Binary property lists put together object by object, for files that no
// writer would make: shared references, cycles, texts holding U+0000.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace binary_plist {

// One encoded object. References are object indices, one byte each.
using Object = std::string;

inline Object marker(int type, std::size_t count) {
    if (count < 15) return Object(1, static_cast<char>(type << 4 | static_cast<int>(count)));
    return Object{static_cast<char>(type << 4 | 0xF), '\x11', static_cast<char>(count >> 8), static_cast<char>(count)};
}

inline Object array(const std::vector<int>& references) {
    Object object = marker(0xA, references.size());
    for (int reference : references) object += static_cast<char>(reference);
    return object;
}

inline Object dict(const std::vector<int>& keys, const std::vector<int>& values) {
    Object object = marker(0xD, keys.size());
    for (int key : keys) object += static_cast<char>(key);
    for (int value : values) object += static_cast<char>(value);
    return object;
}

inline Object ascii(const std::string& text) { return marker(0x5, text.size()) + text; }

// Each character of the text as one big-endian UTF-16 unit (ASCII only).
inline Object utf16(const std::string& text) {
    Object object = marker(0x6, text.size());
    for (char c : text) object += std::string{'\0', c};
    return object;
}

inline Object yes() { return Object(1, '\x09'); }

// Seconds since 2001-01-01, any double (not a number, infinities, far years).
inline Object date(double seconds) {
    uint64_t bits = 0;
    std::memcpy(&bits, &seconds, sizeof bits);
    Object object(1, '\x33');
    for (int shift = 56; shift >= 0; shift -= 8) object += static_cast<char>(bits >> shift & 0xff);
    return object;
}

// The file: header, objects, offset table (two bytes an offset), trailer.
inline std::string file(const std::vector<Object>& objects, int root = 0) {
    std::string bytes = "bplist00";
    std::vector<std::size_t> offsets;
    for (const auto& object : objects) {
        offsets.push_back(bytes.size());
        bytes += object;
    }
    const std::size_t table = bytes.size();
    for (std::size_t offset : offsets) bytes += std::string{static_cast<char>(offset >> 8), static_cast<char>(offset)};
    auto bigEndian64 = [](uint64_t value) {
        std::string text(8, '\0');
        for (int i = 7; i >= 0; --i, value >>= 8) text[static_cast<std::size_t>(i)] = static_cast<char>(value & 0xff);
        return text;
    };
    bytes += std::string(6, '\0') + "\x02\x01";  // offsets of two bytes, references of one
    bytes += bigEndian64(objects.size()) + bigEndian64(static_cast<uint64_t>(root)) + bigEndian64(table);
    return bytes;
}

}  // namespace binary_plist
