#pragma once
// Two images of one size: one drawn through a drawing context, one painted with
// Cairo directly, compared byte for byte.

#include <cairo.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>

#include "coregraphics/CGContext.h"

class ImagePair {
public:
    // `prepare` runs on both images' Cairo contexts first (a view's backing
    // store is scaled and clipped before its drawing context is made); then
    // the drawing context scales by `scale` and the other image's Cairo
    // context likewise.
    ImagePair(int width, int height, double scale, const std::function<void(cairo_t*)>& prepare = {})
        : drawn_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)),
          painted_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
        cairo_t* cr = cairo_create(drawn_);
        cr_ = cairo_create(painted_);
        if (prepare) {
            prepare(cr);
            prepare(cr_);
        }
        context_ = CGCairoContextCreate(cr);
        cairo_destroy(cr);
        if (scale != 1) {
            CGContextScaleCTM(context_, scale, scale);
            cairo_scale(cr_, scale, scale);
        }
    }
    ~ImagePair() {
        CGContextRelease(context_);
        cairo_destroy(cr_);
        cairo_surface_destroy(drawn_);
        cairo_surface_destroy(painted_);
    }
    ImagePair(const ImagePair&) = delete;
    ImagePair& operator=(const ImagePair&) = delete;

    CGContextRef context() const { return context_; }
    cairo_t* cairo() const { return cr_; }

    // The first pixel where the two differ, as "x, y: drawn vs painted"
    // (premultiplied ARGB); none when they are the same.
    std::optional<std::string> firstDifference() const {
        cairo_surface_flush(drawn_);
        cairo_surface_flush(painted_);
        const int stride = cairo_image_surface_get_stride(drawn_);
        const auto* a = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(drawn_));
        const auto* b = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(painted_));
        for (int y = 0; y < cairo_image_surface_get_height(drawn_); ++y)
            for (int x = 0; x < cairo_image_surface_get_width(drawn_); ++x)
                if (const uint32_t p = a[y * stride / 4 + x], q = b[y * stride / 4 + x]; p != q) {
                    char text[64];
                    std::snprintf(text, sizeof text, "%d, %d: %08x vs %08x", x, y, p, q);
                    return text;
                }
        return std::nullopt;
    }

private:
    cairo_surface_t* drawn_;
    cairo_surface_t* painted_;
    CGContextRef context_ = nullptr;
    cairo_t* cr_ = nullptr;
};
