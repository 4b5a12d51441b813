/*
 * Reads a whole file into a string through a single descriptor, so the checks and the reading
 * concern the same file even if its path is renamed meanwhile.
 */
#include "BoundedFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Closes the descriptor however the read ends.
struct Descriptor {
    int fd;
    ~Descriptor() { close(fd); }
};

}  // namespace

std::string BoundedFile::read(const std::filesystem::path& file, std::size_t largest) {
    const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) throw Error(Problem::cannotOpen, std::strerror(errno));
    const Descriptor in{fd};
    struct stat status {};
    if (fstat(in.fd, &status) != 0 || !S_ISREG(status.st_mode)) throw Error(Problem::notRegularFile, "");
    if (static_cast<unsigned long long>(status.st_size) > largest) throw Error(Problem::tooLarge, "");
    // With a bound of 10 the buffer holds 11 bytes: a file that grew to 12 fills it, and the
    // length of 11 is refused after the loop.
    std::string text(largest + 1, '\0');
    std::size_t length = 0;
    while (length < text.size()) {
        const ssize_t got = ::read(in.fd, text.data() + length, text.size() - length);
        // A signal that arrives before any byte is no failure, so the read is tried again.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw Error(Problem::cannotRead, std::strerror(errno));
        if (got == 0) break;
        length += static_cast<std::size_t>(got);
    }
    if (length > largest) throw Error(Problem::tooLarge, "");
    text.resize(length);
    return text;
}
