#pragma once
#include <cairo.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "FileDescriptor.h"
#include "FrameRect.h"

// A picture of a host's window, shared between the host, which draws it, and
// the screen server, which shows it: a memory file holding a sequence number
// and the pixels (Cairo's premultiplied ARGB32) of a screen of fixed size.
//
// The server makes the memory and seals its size, so a host can neither shrink
// it under the server's mapping nor grow it; the host maps it writable, the
// server read-only. A host publishes only the rectangles it repainted. The
// sequence number is odd while the host writes and even once a picture is
// whole; the server copies until it reads the same even number before and
// after its copy, so it never shows half a picture and never waits for a host.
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

    // Host side: copies those rectangles of the image (ARGB32, the frame's
    // size) in, all in one publish, leaving out the ones whose pixels are there
    // already. Gives the rectangles copied, clipped to the frame: none, and the
    // sequence unmoved, when nothing differed or the image does not fit.
    std::vector<FrameRect> publish(cairo_surface_t* image, const std::vector<FrameRect>& rects);
    // Server side: a copy of the picture, owned by the caller
    // (cairo_surface_destroy), with the sequence number it had. A host that
    // keeps writing through every attempt gets its picture copied as it stands.
    cairo_surface_t* copy(std::uint32_t* sequence = nullptr) const;
    // Server side: a copy of each rectangle (clipped to the frame; an empty
    // one gives a null image), all from one picture, with its sequence number.
    // Nothing when a host kept writing through every attempt.
    struct Pieces {
        std::uint32_t sequence = 0;
        std::vector<std::shared_ptr<cairo_surface_t>> images;  // ARGB32, one a rectangle
    };
    std::optional<Pieces> copy(const std::vector<FrameRect>& rects) const;

private:
    SharedFrame(void* memory, std::size_t size, int width, int height, bool writable);
    static std::size_t byteSize(int pixelWidth, int pixelHeight);
    std::uint32_t& sequenceWord() const;
    unsigned char* pixels() const;
    unsigned char* pixelsAt(int x, int y) const { return pixels() + std::size_t(y) * stride_ + std::size_t(x) * 4; }
    // Runs `copyOut` until it saw one whole picture (the same even sequence
    // number before and after); false when every attempt met a host writing.
    bool copyConsistently(const std::function<void()>& copyOut, std::uint32_t* sequence) const;

    void* memory_;
    std::size_t size_;
    int width_, height_, stride_;
    bool writable_;
};
