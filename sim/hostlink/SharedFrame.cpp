/*
 * Shares a picture between two processes through a sealed memory file. create() makes and seals
 * the file, and map() checks size and seals before either side touches the memory. From then on
 * publish() and copy() meet only in the sequence number at its start: the writer makes it odd,
 * writes the rows and makes it even, and the reader copies again when the number moved meanwhile.
 * No lock is held across processes, and there must be one writer at a time.
 */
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
// F_SEAL_SEAL closes the set: no further seal, such as one against writing, can be added later.
constexpr unsigned requiredSeals = F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;

// Reads errno, so it must come straight after the failed call.
std::system_error systemError(const char* what) { return std::system_error(errno, std::generic_category(), what); }

}  // namespace

// A 100 x 50 frame has a stride of 400 bytes, which gives 64 + 400 * 50 = 20064 bytes.
std::size_t SharedFrame::byteSize(int pixelWidth, int pixelHeight) {
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, pixelWidth);
    return headerSize + std::size_t(stride) * std::size_t(pixelHeight);
}

FileDescriptor SharedFrame::create(int pixelWidth, int pixelHeight) {
    FileDescriptor fd(memfd_create("frame", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!fd) throw systemError("memfd_create");
    if (ftruncate(fd.get(), off_t(byteSize(pixelWidth, pixelHeight))) != 0) throw systemError("ftruncate");
    // Sealed only after ftruncate, which F_SEAL_GROW would make fail.
    if (fcntl(fd.get(), F_ADD_SEALS, requiredSeals) != 0) throw systemError("F_ADD_SEALS");
    return fd;
}

std::unique_ptr<SharedFrame> SharedFrame::map(int fd, int pixelWidth, int pixelHeight, bool writable) {
    if (pixelWidth <= 0 || pixelHeight <= 0) return nullptr;
    const std::size_t size = byteSize(pixelWidth, pixelHeight);
    struct stat status;
    const int seals = fcntl(fd, F_GET_SEALS);
    // A negative result is ruled out before the cast, because -1 as unsigned has every bit set and
    // would pass the mask. The size must match because touching mapped pages past the file's end
    // raises SIGBUS.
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

bool SharedFrame::publish(cairo_surface_t* image) {
    if (!writable_ || cairo_image_surface_get_format(image) != CAIRO_FORMAT_ARGB32 ||
        cairo_image_surface_get_width(image) != width_ || cairo_image_surface_get_height(image) != height_)
        return false;
    cairo_surface_flush(image);
    const unsigned char* source = cairo_image_surface_get_data(image);
    const int sourceStride = cairo_image_surface_get_stride(image);
    const std::size_t rowBytes = std::size_t(width_) * 4;
    // A sequence of 0 means no picture yet, so a blank first image is published even though it
    // equals the fresh, zeroed memory.
    bool same = sequence() != 0;
    for (int y = 0; same && y < height_; ++y)
        same = std::memcmp(pixels() + std::size_t(y) * stride_, source + std::size_t(y) * sourceStride, rowBytes) == 0;
    if (same) return false;

    std::atomic_ref<std::uint32_t> sequence(sequenceWord());
    const std::uint32_t before = sequence.load(std::memory_order_relaxed);
    sequence.store(before + 1, std::memory_order_relaxed);  // odd: a picture is being written
    // Keeps the pixel writes below from becoming visible ahead of the odd number. A frame at 4
    // goes to 5 here, and to 6 once the rows are in.
    std::atomic_thread_fence(std::memory_order_release);
    for (int y = 0; y < height_; ++y)
        std::memcpy(pixels() + std::size_t(y) * stride_, source + std::size_t(y) * sourceStride, rowBytes);
    sequence.store(before + 2, std::memory_order_release);
    return true;
}

cairo_surface_t* SharedFrame::copy(std::uint32_t* copiedSequence) const {
    cairo_surface_t* image = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width_, height_);
    if (cairo_surface_status(image) != CAIRO_STATUS_SUCCESS) return image;
    unsigned char* target = cairo_image_surface_get_data(image);
    const int targetStride = cairo_image_surface_get_stride(image);
    std::atomic_ref<std::uint32_t> sequence(sequenceWord());
    std::uint32_t before = 0;
    // A host writes a picture in a few milliseconds; one that keeps writing for
    // longer gets shown as it stands rather than hold the server up.
    for (int attempt = 0; attempt < 50; ++attempt) {
        // Pairs with the last store in publish(): whoever reads the even number also sees the
        // pixels written before it.
        before = sequence.load(std::memory_order_acquire);
        if (before % 2 != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
            continue;
        }
        for (int y = 0; y < height_; ++y)
            std::memcpy(target + std::size_t(y) * targetStride, pixels() + std::size_t(y) * stride_,
                        std::size_t(width_) * 4);
        // Keeps the pixel reads above ahead of the second look at the number. Reading 4 and then 5
        // or 6 means a write overlapped, so the copy is made again.
        std::atomic_thread_fence(std::memory_order_acquire);
        if (sequence.load(std::memory_order_relaxed) == before) break;
    }
    // Cairo has to be told that the pixels were written directly, not through its drawing calls.
    cairo_surface_mark_dirty(image);
    if (copiedSequence) *copiedSequence = before;
    return image;
}
