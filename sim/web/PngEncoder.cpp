/*
 * Writes pixels as an 8-bit RGBA PNG into a string through libpng. The Cairo overload first turns
 * the image into straight RGBA, then uses the other one, which feeds libpng row by row while
 * append() collects the output. Failures on the way give an empty string.
 */
#include "PngEncoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

#include "ScreenUpdate.h"

namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

}  // namespace

std::string PngEncoder::encode(cairo_surface_t* image) {
    const std::vector<std::uint8_t> rgba = straightRgba(image);
    if (rgba.empty()) return {};
    return encode(cairo_image_surface_get_width(image), cairo_image_surface_get_height(image), rgba.data());
}

std::string PngEncoder::encode(int width, int height, const std::uint8_t* rgba) {
    if (width <= 0 || height <= 0 || !rgba) return {};
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    // Constructed before setjmp, so that a jump back does not pass over its constructor and the
    // returns destroy it normally.
    std::string bytes;
    // libpng reports its errors by jumping back here.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, append, nullptr);
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // The cast makes the offset a size_t product, which a large picture cannot overflow as it
    // could an int. At width 100, row 2 starts at byte 800.
    for (int y = 0; y < height; ++y) png_write_row(png, rgba + std::size_t(y) * width * 4);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}
