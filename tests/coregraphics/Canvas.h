/*
 * Gives a test an image surface that starts transparent, a drawing context over it and read(),
 * which writes the surface to a PNG in a temporary folder and loads it back. The helpers make
 * device-space colours in owning pointers.
 */
#pragma once
// An image surface with a drawing context over it, written out as PNG for
// reading back.

#include <memory>

#include "coregraphics/CGContext.h"
#include "support/PngImage.h"
#include "support/TemporaryDevice.h"

struct ColorReleaser {
    void operator()(CGColorRef color) const { CGColorRelease(color); }
};
using ColorHolder = std::unique_ptr<CGColor, ColorReleaser>;

inline ColorHolder rgbColor(CGFloat r, CGFloat g, CGFloat b, CGFloat a = 1) {
    CGColorSpaceRef space = CGColorSpaceCreateDeviceRGB();
    const CGFloat components[] = {r, g, b, a};
    ColorHolder color(CGColorCreate(space, components));
    CGColorSpaceRelease(space);
    return color;
}

inline ColorHolder greyColor(CGFloat white, CGFloat a = 1) {
    CGColorSpaceRef space = CGColorSpaceCreateDeviceGray();
    // A grey colour has two components, white and alpha.
    const CGFloat components[] = {white, a};
    ColorHolder color(CGColorCreate(space, components));
    CGColorSpaceRelease(space);
    return color;
}

class Canvas {
public:
    Canvas(int width, int height) : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {
        cairo_t* cr = cairo_create(surface_);
        context_ = CGCairoContextCreate(cr);
        // Drops only this constructor's reference; the context keeps drawing through `cr` after
        // it.
        cairo_destroy(cr);
    }
    ~Canvas() {
        CGContextRelease(context_);
        cairo_surface_destroy(surface_);
    }
    // The destructor releases both pointers, so a copy would release them twice.
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    CGContextRef context() const { return context_; }

    // What has been drawn so far, through a PNG file.
    std::unique_ptr<PngImage> read() {
        // Counting up gives each read a file of its own.
        const auto path = folder_.root() / ("canvas" + std::to_string(++written_) + ".png");
        cairo_surface_flush(surface_);
        EXPECT_EQ(cairo_surface_write_to_png(surface_, path.c_str()), CAIRO_STATUS_SUCCESS);
        return std::make_unique<PngImage>(path);
    }

private:
    TemporaryDevice folder_;
    cairo_surface_t* surface_;
    CGContextRef context_ = nullptr;
    int written_ = 0;
};
