/*
 * Maps one shared memory descriptor twice, writable for the host and read-only for the server, and
 * checks that a picture published through the first is read through the second. The sequence tells
 * the reader whether the picture changed. Mapping is also tried with wrong dimensions and with
 * unsealed memory, and must then give null.
 */
#include "SharedFrame.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace {

// The caller owns the returned surface and must destroy it; destroying the context drops only the
// context's own reference.
cairo_surface_t* filled(int width, int height, double red, double green, double blue) {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(image);
    cairo_set_source_rgb(cr, red, green, blue);
    cairo_paint(cr);
    cairo_destroy(cr);
    return image;
}

std::uint32_t pixel(cairo_surface_t* image, int x, int y) {
    cairo_surface_flush(image);
    // The stride counts bytes, so the row is found on the byte pointer before the cast lets x
    // count whole pixels.
    const unsigned char* row = cairo_image_surface_get_data(image) + y * cairo_image_surface_get_stride(image);
    return reinterpret_cast<const std::uint32_t*>(row)[x];
}

TEST(SharedFrameTest, TheServerSeesWhatTheHostPublishedAndOnlyChangesMoveTheSequence) {
    FileDescriptor memory = SharedFrame::create(30, 20);
    auto host = SharedFrame::map(memory.get(), 30, 20, true);
    auto server = SharedFrame::map(memory.get(), 30, 20, false);
    ASSERT_TRUE(host && server);
    EXPECT_EQ(server->sequence(), 0u);

    cairo_surface_t* red = filled(30, 20, 1, 0, 0);
    EXPECT_TRUE(host->publish(red));
    EXPECT_FALSE(host->publish(red)) << "the same picture again is no change";
    std::uint32_t sequence = 0;
    cairo_surface_t* seen = server->copy(&sequence);
    // One accepted publish takes the sequence from 0 to 2; the repeated picture adds nothing.
    EXPECT_EQ(sequence, 2u);
    // The last pixel of the 30 by 20 picture, which a copy cut short would miss.
    EXPECT_EQ(pixel(seen, 29, 19), 0xffff0000u);
    cairo_surface_destroy(seen);

    cairo_surface_t* wrongSize = filled(31, 20, 0, 1, 0);
    EXPECT_FALSE(host->publish(wrongSize));
    EXPECT_FALSE(server->publish(red)) << "the server's mapping is read-only";
    EXPECT_EQ(server->sequence(), 2u);
    cairo_surface_destroy(wrongSize);
    cairo_surface_destroy(red);
}

TEST(SharedFrameTest, OnlySealedMemoryOfTheRightSizeIsMapped) {
    FileDescriptor memory = SharedFrame::create(30, 20);
    EXPECT_EQ(SharedFrame::map(memory.get(), 31, 20, false), nullptr);
    EXPECT_EQ(SharedFrame::map(memory.get(), 0, 20, false), nullptr);
    EXPECT_NE(ftruncate(memory.get(), 10), 0) << "the size is sealed";

    // A host's own memory could shrink under the server's mapping: refused.
    FileDescriptor unsealed(memfd_create("unsealed", MFD_CLOEXEC));
    // Lends its size to the unsealed memory, so that the missing seals, not a wrong length, are
    // what gets it refused.
    FileDescriptor proper = SharedFrame::create(30, 20);
    struct stat status;
    fstat(proper.get(), &status);
    ASSERT_EQ(ftruncate(unsealed.get(), status.st_size), 0);
    EXPECT_EQ(SharedFrame::map(unsealed.get(), 30, 20, false), nullptr);
}

}  // namespace
