#pragma once
#include <nlohmann/json.hpp>

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "FileWatcher.h"

class DeviceEvents;

// What the settings file holds: its JSON (null when there is none), or why it
// cannot be read.
struct SettingsReport {
    nlohmann::json settings;
    std::optional<std::string> error;

    bool operator==(const SettingsReport&) const = default;
};

// The device's settings file as its watchers see it: as JSON, read when
// asked, and a "settings" event with what it holds whenever that changed
// (written in place, replaced, removed).
class SettingsReporter {
public:
    // Watches the settings file under the device root.
    SettingsReporter(const std::filesystem::path& deviceRoot, DeviceEvents& events);

    // The settings file as JSON; null when there is none. LiveFailure
    // settingsUnreadable when it is not a property list. JSON has no
    // infinities or NaN; such reals read as null.
    nlohmann::json settings() const;
    // As settings(), or the reason it cannot be read: what a "settings" event carries.
    SettingsReport report() const;

private:
    void changed();

    const std::filesystem::path file_;
    DeviceEvents& events_;
    std::mutex mutex_;
    SettingsReport last_;  // the last report posted
    std::unique_ptr<FileWatcher> watcher_;  // last, so it goes first
};
