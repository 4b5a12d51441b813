#pragma once
#include <cairo.h>

#include <cstdint>
#include <string>

// Encodes pictures of the screen as PNG, as fast as a picture shown many times
// a second needs: zlib's fastest level and one simple row filter, a few times
// quicker than Cairo's own writer for a screenful at a slightly larger size
// (the filter makes a flat colour's rows runs of zeros, which compress fast).
class PngEncoder {
public:
    // The PNG bytes of an ARGB32 image; empty when it cannot be encoded.
    static std::string encode(cairo_surface_t* image);
    // The PNG bytes of straight RGBA pixels, rows of width * 4 bytes; empty
    // when they cannot be encoded.
    static std::string encode(int width, int height, const std::uint8_t* rgba);
};
