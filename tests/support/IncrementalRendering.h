#pragma once
// Checks that a picture kept by UIIncrementalRenderer is the picture a full
// render of the tree as it is now gives, every view drawn afresh: each shown
// view's backing store is compared with a new drawing of the whole view, then
// the kept picture with UIRenderer::createImage's; byte for byte, ARGB32 as
// Cairo keeps it.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>

#include "objc/runtime.h"
#include "uikit/UIGraphics.h"
#include "uikit/UIIncrementalRenderer.h"
#include "uikit/UIRenderer.h"

inline void PrintTo(const UIPixelRect& rect, std::ostream* out) {
    *out << "(" << rect.x << ", " << rect.y << ", " << rect.width << " x " << rect.height << ")";
}

// The view's frame in its window's coordinates.
inline CGRect frameInWindow(const UIView* view) {
    return {view->convertPoint(CGPointMake(0, 0), nullptr), view->bounds().size};
}

// A rectangle of points in pixels at the scale, one pixel wider all round for
// the rounding of placement.
inline UIPixelRect pixelsAround(CGRect points, CGFloat scale) {
    const int left = static_cast<int>(std::floor(points.origin.x * scale)) - 1;
    const int top = static_cast<int>(std::floor(points.origin.y * scale)) - 1;
    const int right = static_cast<int>(std::ceil((points.origin.x + points.size.width) * scale)) + 1;
    const int bottom = static_cast<int>(std::ceil((points.origin.y + points.size.height) * scale)) + 1;
    return {left, top, right - left, bottom - top};
}

// Whether a damaged rectangle lies within a rectangle of points.
inline bool liesWithin(const UIPixelRect& damaged, CGRect points, CGFloat scale) {
    return damaged.intersection(pixelsAround(points, scale)) == damaged;
}

// Where two ARGB32 images differ, said in words; nothing when they are equal.
inline std::optional<std::string> imageDifference(cairo_surface_t* actual, cairo_surface_t* expected) {
    const int width = cairo_image_surface_get_width(expected), height = cairo_image_surface_get_height(expected);
    std::ostringstream out;
    if (cairo_image_surface_get_width(actual) != width || cairo_image_surface_get_height(actual) != height) {
        out << "the size is " << cairo_image_surface_get_width(actual) << " x " << cairo_image_surface_get_height(actual)
            << ", not " << width << " x " << height;
        return out.str();
    }
    cairo_surface_flush(actual);
    cairo_surface_flush(expected);
    const unsigned char* actualData = cairo_image_surface_get_data(actual);
    const unsigned char* expectedData = cairo_image_surface_get_data(expected);
    const int actualStride = cairo_image_surface_get_stride(actual);
    const int expectedStride = cairo_image_surface_get_stride(expected);
    int differing = 0;
    for (int y = 0; y < height; ++y) {
        const auto* actualRow = reinterpret_cast<const std::uint32_t*>(actualData + y * actualStride);
        const auto* expectedRow = reinterpret_cast<const std::uint32_t*>(expectedData + y * expectedStride);
        if (std::memcmp(actualRow, expectedRow, width * 4) == 0) continue;
        for (int x = 0; x < width; ++x) {
            if (actualRow[x] == expectedRow[x]) continue;
            if (differing++ == 0)
                out << "first differing pixel (" << x << ", " << y << "): " << std::hex << actualRow[x] << ", not "
                    << expectedRow[x] << std::dec;
        }
    }
    if (!differing) return std::nullopt;
    out << "; " << differing << " pixels differ";
    return out.str();
}

// The view's whole content drawn into a new image, as UIView::displayIfNeeded
// draws a store afresh: scaled, clipped to the bounds, "drawRect:" with the bounds.
inline cairo_surface_t* drawnAfresh(UIView& view, cairo_surface_t* store, CGFloat scale) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(store),
                                                        cairo_image_surface_get_height(store));
    cairo_t* cr = cairo_create(image);
    const CGRect bounds = view.bounds();
    cairo_scale(cr, scale, scale);
    cairo_rectangle(cr, 0, 0, bounds.size.width, bounds.size.height);
    cairo_clip(cr);
    CGContextRef context = CGCairoContextCreate(cr);
    cairo_destroy(cr);
    UIGraphicsPushContext(context);
    objc_msgSend<void, CGRect>(&view, "drawRect:", bounds);
    UIGraphicsPopContext();
    CGContextRelease(context);
    cairo_surface_flush(image);
    return image;
}

// Whether every shown view's backing store holds what a new drawing gives.
inline testing::AssertionResult storesAreFresh(UIView& view, CGFloat scale) {
    if (view.isHidden()) return testing::AssertionSuccess();
    if (cairo_surface_t* store = view.backingStore(); store && !view.needsDisplay()) {
        cairo_surface_t* fresh = drawnAfresh(view, store, scale);
        const auto difference = imageDifference(store, fresh);
        cairo_surface_destroy(fresh);
        if (difference)
            return testing::AssertionFailure() << "the backing store of a " << class_getName(object_getClass(&view))
                                               << " is not a new drawing of it: " << *difference;
    }
    for (const auto& child : view.subviews())
        if (auto result = storesAreFresh(*child, scale); !result) return result;
    return testing::AssertionSuccess();
}

inline testing::AssertionResult matchesFullRender(const UIIncrementalRenderer& renderer, UIView& root, CGFloat scale) {
    cairo_surface_t* kept = renderer.image();
    if (!kept) return testing::AssertionFailure() << "the renderer keeps no picture";
    std::string error;
    cairo_surface_t* full = UIRenderer::createImage(root, scale, &error);
    if (!full) return testing::AssertionFailure() << "no full render: " << error;
    testing::AssertionResult result = storesAreFresh(root, scale);
    if (result) {
        if (const auto difference = imageDifference(kept, full))
            result = testing::AssertionFailure() << "the kept picture is not the full render's: " << *difference;
    }
    cairo_surface_destroy(full);
    return result;
}
