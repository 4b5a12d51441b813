#pragma once
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "FileDescriptor.h"

// Watches one file of the device folder and tells whenever it changed:
// written in place, replaced by a rename (as the settings bundle, `defaults
// write` and `quorvel-sim battery` do), or removed. It watches the file's
// folder (inotify), on a thread of its own that sleeps until something there
// changes, and calls `changed` on that thread once for each batch of changes
// that named the file. The folder is made when it is missing.
class FileWatcher {
public:
    // std::system_error when the folder cannot be watched.
    FileWatcher(const std::filesystem::path& file, std::function<void()> changed);
    // Stops watching; `changed` is not called once this returns.
    ~FileWatcher();
    FileWatcher(const FileWatcher&) = delete;
    FileWatcher& operator=(const FileWatcher&) = delete;

private:
    void run();

    const std::string name_;
    std::function<void()> changed_;
    FileDescriptor inotify_;
    FileDescriptor wake_;  // an eventfd that ends the thread
    std::thread thread_;
};
