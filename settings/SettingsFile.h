#pragma once
#include <memory>

#include "foundation/NSMutableDictionary.h"

// The settings file that the pages edit and the tweak library reads at load.
inline constexpr const char* settingsFilePath = "/var/mobile/Library/Preferences/com.veskarin.quorvel.plist";

// The whole settings file, read afresh for one change; null when the file is
// missing or is not a readable dictionary, in which case the page stores nothing.
inline std::shared_ptr<NSMutableDictionary> readSettingsFile() {
    return NSMutableDictionary::dictionaryWithContentsOfFile(settingsFilePath);
}

// Writes the whole dictionary back atomically; a failed write is not reported.
inline void writeSettingsFile(const NSMutableDictionary& settings) { settings.writeToFile(settingsFilePath, true); }
