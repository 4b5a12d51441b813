/*
 * Loads a PNG into a Cairo surface that PngImage owns, and turns single positions into Pixel
 * values, which tests compare exactly with == or channel by channel with near. A failed load still
 * yields an object: valid tells of it, and at then records a test failure instead of reading
 * memory.
 */
#pragma once
// A PNG file read back with Cairo, so tests look at the pixels that were
// written rather than at the drawing calls that made them.

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <ostream>

// 0..255 each, alpha not multiplied in.
struct Pixel {
    int r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel&) const = default;
    friend std::ostream& operator<<(std::ostream& out, const Pixel& p) {
        return out << "(" << p.r << ", " << p.g << ", " << p.b << ", " << p.a << ")";
    }
};

inline constexpr Pixel transparentPixel{0, 0, 0, 0};
inline constexpr Pixel blackPixel{0, 0, 0, 255};
inline constexpr Pixel whitePixel{255, 255, 255, 255};
inline constexpr Pixel redPixel{255, 0, 0, 255};
inline constexpr Pixel greenPixel{0, 255, 0, 255};
inline constexpr Pixel bluePixel{0, 0, 255, 255};

// The tolerance applies to each channel separately, alpha included: with 2, a green of 126 is near
// 128 and 125 is not.
inline testing::AssertionResult near(const Pixel& actual, const Pixel& expected, int tolerance = 2) {
    const bool close = std::abs(actual.r - expected.r) <= tolerance && std::abs(actual.g - expected.g) <= tolerance &&
                       std::abs(actual.b - expected.b) <= tolerance && std::abs(actual.a - expected.a) <= tolerance;
    if (close) return testing::AssertionSuccess();
    return testing::AssertionFailure() << actual << " is not within " << tolerance << " of " << expected;
}

class PngImage {
public:
    // Cairo answers an unreadable file with a surface in an error state, not null, so the
    // destructor has something to destroy either way.
    explicit PngImage(const std::filesystem::path& path)
        : surface_(cairo_image_surface_create_from_png(path.c_str())) {}
    ~PngImage() { cairo_surface_destroy(surface_); }
    PngImage(const PngImage&) = delete;
    PngImage& operator=(const PngImage&) = delete;

    bool valid() const { return cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }
    int width() const { return cairo_image_surface_get_width(surface_); }
    int height() const { return cairo_image_surface_get_height(surface_); }

    Pixel at(int x, int y) const {
        if (!valid() || x < 0 || y < 0 || x >= width() || y >= height()) {
            ADD_FAILURE() << "no pixel at (" << x << ", " << y << ")";
            return {};
        }
        // Rows lie a stride apart, counted in bytes, which need not equal four times the width.
        const unsigned char* row = cairo_image_surface_get_data(surface_) + y * cairo_image_surface_get_stride(surface_);
        const std::uint32_t argb = reinterpret_cast<const std::uint32_t*>(row)[x];
        // Without an alpha channel the top byte has no meaning, so the pixel counts as opaque.
        const bool hasAlpha = cairo_image_surface_get_format(surface_) == CAIRO_FORMAT_ARGB32;
        const int a = hasAlpha ? int(argb >> 24) : 255;
        // Cairo keeps colour multiplied by alpha.
        auto channel = [a](std::uint32_t premultiplied) { return a == 0 ? 0 : int((premultiplied * 255 + a / 2) / a); };
        // Undoes the multiplication, rounding to nearest: at alpha 128 a stored 64 becomes (64 *
        // 255 + 64) / 128 = 128. At alpha 0 the colour is lost and reads as 0, which also avoids
        // dividing by zero.
        return {channel((argb >> 16) & 0xff), channel((argb >> 8) & 0xff), channel(argb & 0xff), a};
    }

private:
    cairo_surface_t* surface_;
};
