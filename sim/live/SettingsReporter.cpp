/*
 * Reads a property list into JSON and posts an event when its content differs from the last
 * report. The file watcher's callback builds a fresh report, in which a LiveFailure becomes error
 * text, and compares it with the stored one under the mutex. Rewriting the file with equal content
 * therefore posts nothing.
 */
#include "SettingsReporter.h"

#include <cmath>

#include "DeviceEvents.h"
#include "LiveFailure.h"
#include "QuorvelSettingsFile.h"
#include "foundation/PropertyListFile.h"

namespace fs = std::filesystem;

namespace {

nlohmann::json propertyListJson(PlistNode node) {
    switch (node.type()) {
    case PLIST_BOOLEAN: return node.number()->boolValue();
    case PLIST_UINT: return node.number()->longLongValue();
    case PLIST_REAL: {
        const double value = node.number()->doubleValue();
        // JSON cannot hold infinities or NaN, so these become null.
        return std::isfinite(value) ? nlohmann::json(value) : nlohmann::json();
    }
    case PLIST_STRING: return *node.string();
    case PLIST_ARRAY: {
        nlohmann::json array = nlohmann::json::array();
        for (const PlistNode& item : node.items()) array.push_back(propertyListJson(item));
        return array;
    }
    case PLIST_DICT: {
        nlohmann::json object = nlohmann::json::object();
        for (const std::string& key : node.allKeys()) object[key] = propertyListJson(node.objectForKey(key));
        return object;
    }
    default: return nullptr;  // data and dates: no settings of ours
    }
}

}  // namespace

// The root is stripped from the settings path because joining an absolute path would discard
// deviceRoot. The first report is stored before the watcher starts, so its callback has something
// to compare with.
SettingsReporter::SettingsReporter(const fs::path& deviceRoot, DeviceEvents& events)
    : file_(deviceRoot / fs::path(QuorvelSettingsFile::path).relative_path()), events_(events), last_(report()) {
    watcher_ = std::make_unique<FileWatcher>(file_, [this] { changed(); });
}

nlohmann::json SettingsReporter::settings() const {
    // With an error code, exists() does not throw; a failed check counts as no file.
    std::error_code error;
    if (!fs::exists(file_, error)) return nullptr;
    PlistPtr root = PropertyListFile::read(file_);
    if (!root) throw LiveFailure(LiveFailure::Kind::settingsUnreadable, "the settings file is not a property list");
    return propertyListJson(PlistNode(root.get()));
}

SettingsReport SettingsReporter::report() const {
    try {
        return {settings(), std::nullopt};
    } catch (const LiveFailure& e) {
        return {nullptr, e.what()};
    }
}

void SettingsReporter::changed() {
    SettingsReport now = report();
    {
        std::lock_guard lock(mutex_);
        if (now == last_) return;
        // Copied, not moved, because the event below still needs the report; posting happens after
        // the mutex is released.
        last_ = now;
    }
    events_.post(SettingsEvent{std::move(now)});
}
