/*
 * Cuts, saves, reloads and compares Cairo images held in shared pointers. New surfaces pass
 * through own(), so a failed creation comes back as null, and the pixel loops reach memory through
 * row(), which counts on 32 bits a pixel. read() therefore brings other formats to ARGB32, so that
 * a saved picture and a fresh crop can be compared word by word. Picture arguments are not tested
 * for null: callers must check first.
 */
#include "FlowPicture.h"

#include <algorithm>
#include <cstring>

namespace {

// Cairo signals a failed creation with a surface in an error state, not with a null pointer, so
// the status is what tells. The error surface is released here, a good one when its last owner
// goes.
FlowPicture::Surface own(cairo_surface_t* surface) {
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    return {surface, cairo_surface_destroy};
}

// The stride counts bytes and may exceed width * 4, so the offset is added to the byte pointer
// before the cast.
const std::uint32_t* row(const FlowPicture::Surface& picture, int y) {
    return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(picture.get()) +
                                                 std::ptrdiff_t(y) * cairo_image_surface_get_stride(picture.get()));
}

}  // namespace

FlowPicture::Surface FlowPicture::crop(const Surface& picture, int x, int y, int width, int height) {
    const int pictureWidth = cairo_image_surface_get_width(picture.get());
    const int pictureHeight = cairo_image_surface_get_height(picture.get());
    const int left = std::clamp(x, 0, pictureWidth), top = std::clamp(y, 0, pictureHeight);
    // The right edge is taken from the uncut x: x = -5 and width = 20 give left 0 and right 15,
    // not 20. With left as the lower bound, a negative width becomes an empty cut.
    const int right = std::clamp(x + width, left, pictureWidth), bottom = std::clamp(y + height, top, pictureHeight);
    if (right == left || bottom == top) return nullptr;
    Surface part = own(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, right - left, bottom - top));
    if (!part) return nullptr;
    // Direct memory access must follow a flush, and mark_dirty must follow direct writes, or Cairo
    // may work with stale pixels.
    cairo_surface_flush(picture.get());
    cairo_surface_flush(part.get());
    for (int line = 0; line < bottom - top; ++line)
        std::memcpy(const_cast<std::uint32_t*>(row(part, line)), row(picture, top + line) + left,
                    std::size_t(right - left) * 4);
    cairo_surface_mark_dirty(part.get());
    return part;
}

bool FlowPicture::write(const Surface& picture, const std::filesystem::path& file, std::string* error) {
    const cairo_status_t status = cairo_surface_write_to_png(picture.get(), file.c_str());
    if (status == CAIRO_STATUS_SUCCESS) return true;
    if (error) *error = "cannot write " + file.string() + ": " + cairo_status_to_string(status);
    return false;
}

FlowPicture::Surface FlowPicture::read(const std::filesystem::path& file) {
    Surface picture = own(cairo_image_surface_create_from_png(file.c_str()));
    if (!picture || cairo_image_surface_get_format(picture.get()) == CAIRO_FORMAT_ARGB32) return picture;
    // A PNG without alpha reads as RGB24: the same pixels, opaque, in ARGB32.
    const int width = cairo_image_surface_get_width(picture.get()), height = cairo_image_surface_get_height(picture.get());
    Surface converted = own(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (!converted) return nullptr;
    cairo_t* cr = cairo_create(converted.get());
    cairo_set_source_surface(cr, picture.get(), 0, 0);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_paint(cr);
    cairo_destroy(cr);
    return converted;
}

// Whole words are compared, so a pixel counts once however many channels differ, and a difference
// in alpha alone counts too.
std::optional<std::uint64_t> FlowPicture::differentPixels(const Surface& a, const Surface& b) {
    const int width = cairo_image_surface_get_width(a.get()), height = cairo_image_surface_get_height(a.get());
    if (width != cairo_image_surface_get_width(b.get()) || height != cairo_image_surface_get_height(b.get()))
        return std::nullopt;
    cairo_surface_flush(a.get());
    cairo_surface_flush(b.get());
    std::uint64_t different = 0;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t *left = row(a, y), *right = row(b, y);
        for (int x = 0; x < width; ++x) different += left[x] != right[x];
    }
    return different;
}

FlowPicture::Surface FlowPicture::difference(const Surface& expected, const Surface& seen) {
    const int width = cairo_image_surface_get_width(seen.get()), height = cairo_image_surface_get_height(seen.get());
    Surface marked = own(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (!marked) return nullptr;
    cairo_surface_flush(expected.get());
    cairo_surface_flush(seen.get());
    constexpr std::uint32_t red = 0xffff0000;
    for (int y = 0; y < height; ++y) {
        const std::uint32_t *want = row(expected, y), *got = row(seen, y);
        auto* out = const_cast<std::uint32_t*>(row(marked, y));
        for (int x = 0; x < width; ++x) {
            if (want[x] != got[x]) {
                out[x] = red;
                continue;
            }
            // A quarter of the picture over white, so the red stands out.
            std::uint32_t faded = 0xff000000;
            for (int shift : {0, 8, 16}) {
                const std::uint32_t channel = (got[x] >> shift) & 0xff, alpha = got[x] >> 24;
                // ARGB32 colours are premultiplied by alpha, so laying one over white just adds
                // 255 - alpha. Three parts of white are then mixed in: opaque black gives (0 +
                // 765) / 4 = 191, and white stays 255.
                const std::uint32_t overWhite = channel + (255 - alpha);
                faded |= ((overWhite + 3 * 255) / 4) << shift;
            }
            out[x] = faded;
        }
    }
    cairo_surface_mark_dirty(marked.get());
    return marked;
}
