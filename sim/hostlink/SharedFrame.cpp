#include "SharedFrame.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <thread>

namespace {

// The sequence number sits at the start; the pixels begin a cache line later.
constexpr std::size_t headerSize = 64;
constexpr unsigned requiredSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

std::system_error systemError(const char* what) { return std::system_error(errno, std::generic_category(), what); }

}  // namespace

std::size_t SharedFrame::byteSize(int pixelWidth, int pixelHeight) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixelWidth);
    return headerSize + std::size_t(stride) * std::size_t(pixelHeight);
}

FileDescriptor SharedFrame::create(int pixelWidth, int pixelHeight) {
    FileDescriptor fd(memfd_create("frame", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd) throw systemError("memfd_create");
    if (ftruncate(fd.get(), off_t(byteSize(pixelWidth, pixelHeight))) != 0) throw systemError("ftruncate");
    if (fcntl(fd.get(), F_ADD_SEALS, requiredSeals) != 0) throw systemError("F_ADD_SEALS");
    return fd;
}

std::unique_ptr<SharedFrame> SharedFrame::map(int fd, int pixelWidth, int pixelHeight, bool writable) {
    if (pixelWidth <= 0 || pixelHeight <= 0) return nullptr;
    const std::size_t size = byteSize(pixelWidth, pixelHeight);
    struct stat status;
    const int seals = fcntl(fd, F_GET_SEALS);
    if (fstat(fd, &status) != 0 || std::size_t(status.st_size) != size || seals < 0 ||
        (unsigned(seals) & requiredSeals) != requiredSeals)
        return nullptr;
    void* memory = mmap(nullptr, size, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    if (memory == MAP_FAILED) return nullptr;
    return std::unique_ptr<SharedFrame>(new SharedFrame(memory, size, pixelWidth, pixelHeight, writable));
}

SharedFrame::SharedFrame(void* memory, std::size_t size, int width, int height, bool writable)
    : memory_(memory),
      size_(size),
      width_(width),
      height_(height),
      stride_(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, width)),
      writable_(writable) {}

SharedFrame::~SharedFrame() { munmap(memory_, size_); }

std::uint32_t& SharedFrame::sequenceWord() const { return *static_cast<std::uint32_t*>(memory_); }

unsigned char* SharedFrame::pixels() const { return static_cast<unsigned char*>(memory_) + headerSize; }

std::uint32_t SharedFrame::sequence() const {
    return std::atomic_ref<std::uint32_t>(sequenceWord()).load(std::memory_order_acquire);
}

std::vector<FrameRect> SharedFrame::publish(cairo_surface_t* image, const std::vector<FrameRect>& rects) {
    if (!writable_ || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_width(image) != width_ || cairo_image_surface_get_height(image) != height_)
        return {};
    cairo_surface_flush(image);
    const unsigned char* source = cairo_image_surface_get_data(image);
    const int sourceStride = cairo_image_surface_get_stride(image);
    auto sourceAt = [&](int x, int y) { return source + std::size_t(y) * sourceStride + std::size_t(x) * 4; };

    // Only the repainted rectangles are compared: a view drawn again the same
    // way is no change.
    std::vector<FrameRect> changed;
    for (const FrameRect& given : rects) {
        const FrameRect rect = given.clippedTo(width_, height_);
        if (rect.isEmpty()) continue;
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            if (std::memcmp(pixelsAt(rect.x, y), sourceAt(rect.x, y), std::size_t(rect.width) * 4) != 0) {
                changed.push_back(rect);
                break;
            }
        }
    }
    if (changed.empty()) return {};

    std::atomic_ref<std::uint32_t> sequence(sequenceWord());
    const std::uint32_t before = sequence.load(std::memory_order_relaxed);
    sequence.store(before + 1, std::memory_order_relaxed);  // odd: a picture is being written
    std::atomic_thread_fence(std::memory_order_release);
    for (const FrameRect& rect : changed)
        for (int y = rect.y; y < rect.y + rect.height; ++y)
            std::memcpy(pixelsAt(rect.x, y), sourceAt(rect.x, y), std::size_t(rect.width) * 4);
    sequence.store(before + 2, std::memory_order_release);
    return changed;
}

bool SharedFrame::copyConsistently(const std::function<void()>& copyOut, std::uint32_t* copiedSequence) const {
    std::atomic_ref<std::uint32_t> sequence(sequenceWord());
    // A host writes a picture in a few milliseconds at most.
    for (int attempt = 0; attempt < 50; ++attempt) {
        const std::uint32_t before = sequence.load(std::memory_order_acquire);
        if (before % 2 != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        copyOut();
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence.load(std::memory_order_relaxed) == before) {
            *copiedSequence = before;
            return true;
        }
    }
    *copiedSequence = sequence.load(std::memory_order_acquire);
    return false;
}

cairo_surface_t* SharedFrame::copy(std::uint32_t* copiedSequence) const {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return image;
    unsigned char* target = cairo_image_surface_get_data(image);
    const int targetStride = cairo_image_surface_get_stride(image);
    std::uint32_t sequence = 0;
    // A host that keeps writing for longer gets shown as it stands rather than
    // hold the server up: the last attempt's copy stays.
    copyConsistently(
        [&] {
            for (int y = 0; y < height_; ++y)
                std::memcpy(target + std::size_t(y) * targetStride, pixelsAt(0, y), std::size_t(width_) * 4);
        },
        &sequence);
    cairo_surface_mark_dirty(image);
    if (copiedSequence) *copiedSequence = sequence;
    return image;
}

std::optional<SharedFrame::Pieces> SharedFrame::copy(const std::vector<FrameRect>& rects) const {
    Pieces pieces;
    std::vector<FrameRect> clipped;
    for (const FrameRect& given : rects) {
        const FrameRect rect = given.clippedTo(width_, height_);
        clipped.push_back(rect);
        cairo_surface_t* image =
            rect.isEmpty() ? nullptr : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rect.width, rect.height);
        if (image && cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(image);
            return std::nullopt;
        }
        pieces.images.emplace_back(image, [](cairo_surface_t* made) {
            if (made) cairo_surface_destroy(made);
        });
    }
    const bool whole = copyConsistently(
        [&] {
            for (std::size_t i = 0; i < clipped.size(); ++i) {
                cairo_surface_t* image = pieces.images[i].get();
                if (!image) continue;
                unsigned char* target = cairo_image_surface_get_data(image);
                const int targetStride = cairo_image_surface_get_stride(image);
                const FrameRect& rect = clipped[i];
                for (int y = 0; y < rect.height; ++y)
                    std::memcpy(target + std::size_t(y) * targetStride, pixelsAt(rect.x, rect.y + y),
                                std::size_t(rect.width) * 4);
            }
        },
        &pieces.sequence);
    if (!whole) return std::nullopt;
    for (const auto& image : pieces.images)
        if (image) cairo_surface_mark_dirty(image.get());
    return pieces;
}
