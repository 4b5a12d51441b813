#pragma once
#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <thread>

#include "DeviceEvents.h"
#include "FileDescriptor.h"

// Watches the device's settings file and posts a "settings" event with what it
// holds whenever that changed: written in place, replaced by a rename (as the
// settings bundle and `defaults write` do), or removed. It watches the file's
// folder (inotify), on a thread of its own that sleeps until something there
// changes.
class SettingsWatcher {
public:
    // `read` gives the event's data: what the file holds now.
    SettingsWatcher(const std::filesystem::path& file, std::function<nlohmann::json()> read, DeviceEvents& events);
    // Stops watching.
    ~SettingsWatcher();
    SettingsWatcher(const SettingsWatcher&) = delete;
    SettingsWatcher& operator=(const SettingsWatcher&) = delete;

private:
    void run();
    void changed();

    const std::string name_;
    std::function<nlohmann::json()> read_;
    DeviceEvents& events_;
    nlohmann::json last_;
    FileDescriptor inotify_;
    FileDescriptor wake_;  // an eventfd that ends the thread
    std::thread thread_;
};
