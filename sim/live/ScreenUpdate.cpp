/*
 * Turns a Cairo picture into the bytes a watcher receives. The whole-screen update runs the
 * picture through the pixel conversion and wraps the result in a single tile at the origin. An
 * image that cannot be converted yields no bytes, which leaves the update with its sequence
 * number, no tiles and a zero size.
 */
#include "ScreenUpdate.h"

std::vector<std::uint8_t> straightRgba(cairo_surface_t* image) {
    if (!image || cairo_surface_status(image) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32)
        return {};
    // Cairo may still hold drawing back; flushing finishes it before the memory is read directly.
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image);
    const unsigned char* data = cairo_image_surface_get_data(image);
    if (!data || width <= 0 || height <= 0) return {};
    std::vector<std::uint8_t> rgba(std::size_t(width) * height * 4);
    std::uint8_t* out = rgba.data();
    for (int y = 0; y < height; ++y) {
        // Rows are found by stride, since Cairo may pad them beyond width * 4 bytes; the output
        // has no padding.
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < width; ++x, out += 4) {
            const std::uint32_t argb = row[x];
            const unsigned alpha = argb >> 24;
            out[3] = std::uint8_t(alpha);
            // Most of a screen is opaque, where the colour is as it is.
            if (alpha == 255) {
                out[0] = std::uint8_t(argb >> 16);
                out[1] = std::uint8_t(argb >> 8);
                out[2] = std::uint8_t(argb);
                continue;
            }
            // Adding half of alpha rounds to nearest: 64 at alpha 128 gives (16320 + 64) / 128 =
            // 128. Alpha 0 would divide by zero, so it gives 0.
            auto straight = [alpha](unsigned premultiplied) {
                return std::uint8_t(alpha == 0 ? 0 : (premultiplied * 255 + alpha / 2) / alpha);
            };
            out[0] = straight((argb >> 16) & 0xff);
            out[1] = straight((argb >> 8) & 0xff);
            out[2] = straight(argb & 0xff);
        }
    }
    return rgba;
}

ScreenUpdate ScreenUpdate::whole(std::uint64_t sequence, cairo_surface_t* picture) {
    ScreenUpdate update;
    update.sequence = sequence;
    std::vector<std::uint8_t> rgba = straightRgba(picture);
    if (rgba.empty()) return update;
    update.pixelWidth = cairo_image_surface_get_width(picture);
    update.pixelHeight = cairo_image_surface_get_height(picture);
    update.tiles.push_back({{0, 0, update.pixelWidth, update.pixelHeight}, std::move(rgba)});
    return update;
}
