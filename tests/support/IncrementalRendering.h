#pragma once
// Checks that a picture kept by UIIncrementalRenderer is the picture a full
// render of the tree, as it is now, gives: byte for byte, ARGB32 as Cairo keeps it.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "uikit/UIIncrementalRenderer.h"
#include "uikit/UIRenderer.h"

inline void PrintTo(const UIPixelRect& rect, std::ostream* out) {
    *out << "(" << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height << ")";
}

inline testing::AssertionResult matchesFullRender(const UIIncrementalRenderer& renderer, UIView& root, CGFloat scale) {
    cairo_surface_t* kept = renderer.image();
    if (!kept) return testing::AssertionFailure() << "the renderer keeps no picture";
    std::string error;
    cairo_surface_t* full = UIRenderer::createImage(root, scale, &error);
    if (!full) return testing::AssertionFailure() << "no full render: " << error;
    const int width = cairo_image_surface_get_width(full), height = cairo_image_surface_get_height(full);
    testing::AssertionResult result = testing::AssertionSuccess();
    if (cairo_image_surface_get_width(kept) != width || cairo_image_surface_get_height(kept) != height) {
        result = testing::AssertionFailure() << "the kept picture is " << cairo_image_surface_get_width(kept) << " x "
                                             << cairo_image_surface_get_height(kept) << ", a full render " << width
                                             << " x " << height;
    } else {
        const unsigned char* keptData = cairo_image_surface_get_data(kept);
        const unsigned char* fullData = cairo_image_surface_get_data(full);
        const int keptStride = cairo_image_surface_get_stride(kept), fullStride = cairo_image_surface_get_stride(full);
        int differing = 0;
        for (int y = 0; y < height; ++y) {
            const auto* keptRow = reinterpret_cast<const std::uint32_t*>(keptData + y * keptStride);
            const auto* fullRow = reinterpret_cast<const std::uint32_t*>(fullData + y * fullStride);
            if (std::memcmp(keptRow, fullRow, width * 4) == 0) continue;
            for (int x = 0; x < width; ++x) {
                if (keptRow[x] == fullRow[x]) continue;
                if (differing++ == 0)
                    result = testing::AssertionFailure() << "first differing pixel (" << x << ", " << y << "): kept "
                                                         << std::hex << keptRow[x] << ", full " << fullRow[x]
                                                         << std::dec;
            }
        }
        if (differing) result << "; " << differing << " pixels differ";
    }
    cairo_surface_destroy(full);
    return result;
}
