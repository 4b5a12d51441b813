/*
 * Turns inotify events on a folder into calls about one file in it. The constructor sets up the
 * watch and then starts a thread, which waits in run() on the inotify descriptor and on an
 * eventfd. The destructor writes to the eventfd and joins the thread, so it waits for a callback
 * in progress and must not run inside one.
 */
#include "FileWatcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

FileWatcher::FileWatcher(const std::filesystem::path& file, std::function<void()> changed)
    : name_(file.filename().string()), changed_(std::move(changed)) {
    inotify_.reset(inotify_init1(IN_CLOEXEC | IN_NONBLOCK));
    wake_.reset(eventfd(0, EFD_CLOEXEC));
    if (!inotify_ || !wake_) throw std::system_error(errno, std::generic_category(), "inotify");
    std::error_code ignored;
    // An error here can be ignored, because adding the watch fails below if the folder is not
    // there.
    std::filesystem::create_directories(file.parent_path(), ignored);
    // The folder is watched because a watch on the file itself would stay with the old inode after
    // a rename replaced it.
    if (inotify_add_watch(inotify_.get(), file.parent_path().c_str(),
                          IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_CREATE | IN_DELETE) < 0)
        throw std::system_error(errno, std::generic_category(), "inotify_add_watch " + file.parent_path().string());
    thread_ = std::thread(&FileWatcher::run, this);
}

FileWatcher::~FileWatcher() {
    const std::uint64_t one = 1;
    [[maybe_unused]] ssize_t written = write(wake_.get(), &one, sizeof one);
    thread_.join();
}

void FileWatcher::run() {
    for (;;) {
        pollfd descriptors[] = {{wake_.get(), POLLIN, 0}, {inotify_.get(), POLLIN, 0}};
        if (poll(descriptors, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // Checked first, so stopping wins over changes still unread.
        if (descriptors[0].revents) return;
        // Events come in batches; one call after each batch that named the file.
        alignas(inotify_event) char buffer[4096];
        bool named = false;
        for (;;) {
            // The descriptor is non-blocking: once the queue is empty the read fails and ends the
            // batch.
            const ssize_t n = ::read(inotify_.get(), buffer, sizeof buffer);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                if (event->len > 0 && name_ == event->name) named = true;
                // Records vary in length, as the name is padded with null bytes: a 16-byte header
                // with len 16 moves on by 32.
                at += ssize_t(sizeof(inotify_event) + event->len);
            }
        }
        if (named) changed_();
    }
}
