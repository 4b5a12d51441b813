#pragma once
#include <cairo.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

// A picture of the screen, or a part of it, as flows keep and compare them:
// Cairo's ARGB32 image in pixels, written and read as PNG. Cairo writes the
// same bytes for the same pixels, so a flow's pictures compare byte for byte.
class FlowPicture {
public:
    using Surface = std::shared_ptr<cairo_surface_t>;

    // The rectangle of `picture` from (x, y), `width` by `height` pixels, cut
    // to the picture; null when nothing of it lies on the picture.
    static Surface crop(const Surface& picture, int x, int y, int width, int height);
    // Written as PNG; false, with the reason in *error, when it cannot be.
    static bool write(const Surface& picture, const std::filesystem::path& file, std::string* error);
    // A PNG read back; null when the file is missing or not a PNG.
    static Surface read(const std::filesystem::path& file);

    // How many pixels differ between two pictures of one size; nothing when
    // their sizes differ.
    static std::optional<std::uint64_t> differentPixels(const Surface& a, const Surface& b);
    // `seen` faded, with the pixels that differ from `expected` in red: where
    // a mismatch lies. Pictures of one size.
    static Surface difference(const Surface& expected, const Surface& seen);
};
