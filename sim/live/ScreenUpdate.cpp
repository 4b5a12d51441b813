#include "ScreenUpdate.h"

ScreenUpdate ScreenUpdate::whole(std::uint64_t sequence, cairo_surface_t* picture) {
    ScreenUpdate update;
    update.sequence = sequence;
    if (!picture || cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS ||
        cairo_image_surface_get_format(picture) != CAIRO_FORMAT_ARGB32)
        return update;
    cairo_surface_flush(picture);
    const int width = cairo_image_surface_get_width(picture), height = cairo_image_surface_get_height(picture);
    const int stride = cairo_image_surface_get_stride(picture);
    const unsigned char* data = cairo_image_surface_get_data(picture);
    update.pixelWidth = width;
    update.pixelHeight = height;
    if (!data || width <= 0 || height <= 0) return update;

    ScreenTile tile;
    tile.rect = {0, 0, width, height};
    tile.rgba.resize(std::size_t(width) * height * 4);
    std::uint8_t* out = tile.rgba.data();
    // Cairo keeps colour multiplied by alpha, in one native-endian word a pixel.
    for (int y = 0; y < height; ++y) {
        const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
        for (int x = 0; x < width; ++x, out += 4) {
            const std::uint32_t argb = row[x];
            const unsigned alpha = argb >> 24;
            auto straight = [alpha](unsigned premultiplied) {
                return std::uint8_t(alpha == 255 ? premultiplied : alpha == 0 ? 0 : (premultiplied * 255 + alpha / 2) / alpha);
            };
            out[0] = straight((argb >> 16) & 0xff);
            out[1] = straight((argb >> 8) & 0xff);
            out[2] = straight(argb & 0xff);
            out[3] = std::uint8_t(alpha);
        }
    }
    update.tiles.push_back(std::move(tile));
    return update;
}
