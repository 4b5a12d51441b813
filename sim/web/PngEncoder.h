#pragma once
#include <cairo.h>

#include <string>

// Encodes a Cairo image as PNG for the screen that the page shows many times a
// second: fast zlib compression and one simple row filter, a few times quicker
// than Cairo's own writer for a screenful at a slightly larger size.
class PngEncoder {
public:
    // The PNG bytes of an ARGB32 or RGB24 image; empty when it cannot be encoded.
    static std::string encode(cairo_surface_t* image);
};
