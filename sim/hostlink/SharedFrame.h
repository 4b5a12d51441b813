#pragma once
#include <cairo.h>

#include <cstdint>
#include <memory>

#include "FileDescriptor.h"

// A picture of a host's window, shared between the host, which draws it, and
// the screen server, which shows it: a memory file holding a sequence number
// and the pixels (Cairo's premultiplied ARGB32) of a screen of fixed size.
//
// The server makes the memory and seals its size, so a host can neither shrink
// it under the server's mapping nor grow it; the host maps it writable, the
// server read-only. The sequence number is odd while the host writes and even
// once a picture is whole; the server copies until it reads the same even
// number before and after its copy, so it never shows half a picture and never
// waits for a host.
class SharedFrame {
public:
    // Memory for a frame of that many pixels, sealed at its size; the
    // descriptor is close-on-exec. Throws std::system_error when it cannot be made.
    static FileDescriptor create(int pixelWidth, int pixelHeight);
    // Maps a frame that create() made for those dimensions. Null when the
    // descriptor holds no such frame (too small, or its size not sealed).
    static std::unique_ptr<SharedFrame> map(int fd, int pixelWidth, int pixelHeight, bool writable);

    ~SharedFrame();
    SharedFrame(const SharedFrame&) = delete;
    SharedFrame& operator=(const SharedFrame&) = delete;

    int pixelWidth() const { return width_; }
    int pixelHeight() const { return height_; }
    // 0 until the first picture is published; even after every publish.
    std::uint32_t sequence() const;

    // Host side: copies the image (ARGB32, the frame's size) in when it differs
    // from the picture there, and gives whether it did.
    bool publish(cairo_surface_t* image);
    // Server side: a copy of the picture, owned by the caller
    // (cairo_surface_destroy), with the sequence number it had.
    cairo_surface_t* copy(std::uint32_t* sequence = nullptr) const;

private:
    SharedFrame(void* memory, std::size_t size, int width, int height, bool writable);
    static std::size_t byteSize(int pixelWidth, int pixelHeight);
    std::uint32_t& sequenceWord() const;
    unsigned char* pixels() const;

    void* memory_;
    std::size_t size_;
    int width_, height_, stride_;
    bool writable_;
};
