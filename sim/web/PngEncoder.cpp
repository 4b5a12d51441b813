#include "PngEncoder.h"

#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <vector>

namespace {

void append(png_structp png, png_bytep data, png_size_t length) {
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Cairo keeps colour multiplied by alpha, in one native-endian 32-bit word a
// pixel; PNG wants red, green, blue, alpha bytes, not multiplied.
void unpremultiply(const std::uint32_t* pixels, int width, png_bytep row) {
    for (int x = 0; x < width; ++x) {
        const std::uint32_t argb = pixels[x];
        const unsigned alpha = argb >> 24;
        auto channel = [alpha](unsigned premultiplied) {
            return alpha == 0 ? 0u : alpha == 255 ? premultiplied : (premultiplied * 255 + alpha / 2) / alpha;
        };
        row[4 * x] = png_byte(channel((argb >> 16) & 0xff));
        row[4 * x + 1] = png_byte(channel((argb >> 8) & 0xff));
        row[4 * x + 2] = png_byte(channel(argb & 0xff));
        row[4 * x + 3] = png_byte(alpha);
    }
}

}  // namespace

std::string PngEncoder::encode(cairo_surface_t* image) {
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32)
        return {};
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    if (width <= 0 || height <= 0 || !data) return {};

    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    std::string bytes;
    std::vector<png_byte> row(std::size_t(width) * 4);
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
    for (int y = 0; y < height; ++y) {
        unpremultiply(reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride), width, row.data());
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}
