/*
 * Holds the process-wide settings dictionary and the bar readings derived from it, which each load
 * replaces together.
 */
#include "SettingsSnapshot.h"

#include <memory>

#include "QuorvelSettingsFile.h"

namespace {

// Both live as long as the process.
std::shared_ptr<const NSDictionary>& snapshot() {
    static std::shared_ptr<const NSDictionary> dictionary;
    return dictionary;
}

std::unique_ptr<const BarSettings>& readings() {
    // Starts with readings of an empty node, so barSettings() has an object to dereference before
    // the first load.
    static std::unique_ptr<const BarSettings> settings = std::make_unique<BarSettings>();
    return settings;
}

}  // namespace

void loadSettingsSnapshot() {
    snapshot() = NSDictionary::dictionaryWithContentsOfFile(QuorvelSettingsFile::path);
    // Destroys the previous readings, so a reference from barSettings() must not be kept across a
    // load.
    readings() = std::make_unique<BarSettings>(snapshot() ? snapshot()->root() : PlistNode());
}

const NSDictionary* settingsSnapshot() { return snapshot().get(); }

const BarSettings& barSettings() { return *readings(); }
