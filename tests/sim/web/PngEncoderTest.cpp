/*
 * Encodes small Cairo images, decodes the bytes with Cairo's PNG reader and compares the pixels
 * channel by channel. A second test hands the encoder two surfaces it must turn down and expects
 * an empty string for both. The PNG stays in memory: the reader pulls it through a callback that
 * moves an offset forward.
 */
#include "PngEncoder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

namespace {

// Reads PNG bytes back with Cairo's own reader.
struct PngBytes {
    // A reference, so the string must outlive the reader.
    const std::string& bytes;
    std::size_t offset = 0;
    static cairo_status_t read(void* closure, unsigned char* data, unsigned int length) {
        auto* self = static_cast<PngBytes*>(closure);
        // Asking for more than is left is an error, not a short read, so a truncated PNG fails to
        // decode.
        if (self->offset + length > self->bytes.size()) return CAIRO_STATUS_READ_ERROR;
        std::memcpy(data, self->bytes.data() + self->offset, length);
        self->offset += length;
        return CAIRO_STATUS_SUCCESS;
    }
};

TEST(PngEncoderTest, PixelsComeBackAsTheyWereIncludingTranslucentOnes) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 7, 3);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, 0, 0.5, 1);
    cairo_paint(cr);
    // SOURCE replaces pixels instead of blending. With the default operator the half red would mix
    // with the blue and stay opaque, and the fully clear fill would change nothing.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 1, 0, 0, 0.5);
    cairo_rectangle(cr, 6, 2, 1, 1);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 0, 0, 0);
    cairo_rectangle(cr, 0, 2, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);

    const std::string png = PngEncoder::encode(image);
    ASSERT_FALSE(png.empty());
    PngBytes reader{png};
    cairo_surface_t* decoded = cairo_image_surface_create_from_png_stream(&PngBytes::read, &reader);
    ASSERT_EQ(cairo_surface_status(decoded), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(decoded), 7);
    EXPECT_EQ(cairo_image_surface_get_height(decoded), 3);
    cairo_surface_flush(decoded);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 7; ++x) {
            auto word = [&](cairo_surface_t* s) {
                return reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(s) +
                                                              y * cairo_image_surface_get_stride(s))[x];
            };
            // Premultiplied half red may round by one step on the way through PNG.
            const std::uint32_t original = word(image), back = word(decoded);
            for (int shift : {0, 8, 16, 24})
                EXPECT_NEAR(int((original >> shift) & 0xff), int((back >> shift) & 0xff), 1) << x << ", " << y;
        }
    cairo_surface_destroy(decoded);
    cairo_surface_destroy(image);
}

TEST(PngEncoderTest, AnImageThatCannotBeReadGivesNothing) {
    cairo_surface_t* wrongFormat = cairo_image_surface_create(CAIRO_FORMAT_A8, 4, 4);
    EXPECT_TRUE(PngEncoder::encode(wrongFormat).empty());
    cairo_surface_destroy(wrongFormat);
    // A negative width makes Cairo return a surface in an error state, not null, so it can still
    // be passed on and destroyed.
    cairo_surface_t* broken = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, -1, 4);
    EXPECT_TRUE(PngEncoder::encode(broken).empty());
    cairo_surface_destroy(broken);
}

}  // namespace
