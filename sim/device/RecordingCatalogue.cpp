/*
 * Scans two folders once, in the constructor, and answers later lookups by exact name from the
 * resulting list. Host histories carry a "host/" prefix, which keeps their names apart from the
 * examples' plain file names. Files added afterwards are not seen by an existing catalogue.
 */
#include "RecordingCatalogue.h"

#include <algorithm>

namespace fs = std::filesystem;

RecordingCatalogue::RecordingCatalogue(const fs::path& examples, const fs::path& host) {
    std::error_code error;
    // The error-code forms end the scan without an exception: a missing folder gives no entries,
    // and a failure midway keeps those already found.
    for (fs::directory_iterator entry(examples, error), end; !error && entry != end; entry.increment(error))
        if (entry->path().extension() == ".dat")
            recordings_.push_back({entry->path().filename().string(), "example", entry->path()});
    std::sort(recordings_.begin(), recordings_.end(),
              [](const Recording& a, const Recording& b) { return a.name < b.name; });
    // These are appended after the sort, so the newest-first order from hostFiles() survives.
    for (const fs::path& file : hostFiles(host))
        recordings_.push_back({"host/" + file.filename().string(), "host", file});
}

// The pointer leads into recordings_, so it is valid only as long as the catalogue is.
const fs::path* RecordingCatalogue::fileNamed(const std::string& name) const {
    for (const Recording& recording : recordings_)
        if (recording.name == name) return &recording.file;
    return nullptr;
}

std::vector<fs::path> RecordingCatalogue::hostFiles(const fs::path& folder) {
    struct Found {
        fs::path path;
        fs::file_time_type written;
    };
    std::vector<Found> found;
    std::error_code error;
    for (fs::directory_iterator entry(folder, error), end; !error && entry != end; entry.increment(error)) {
        const std::string file = entry->path().filename().string();
        if (!file.starts_with("history-charge-") || !file.ends_with(".dat")) continue;
        // A separate error code keeps trouble with one file from ending the loop, whose condition
        // tests `error`.
        std::error_code unreadable;
        if (!entry->is_regular_file(unreadable)) continue;
        found.push_back({entry->path(), entry->last_write_time(unreadable)});
    }
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        return a.written != b.written ? a.written > b.written : a.path < b.path;
    });
    std::vector<fs::path> files;
    for (Found& file : found) files.push_back(std::move(file.path));
    return files;
}
