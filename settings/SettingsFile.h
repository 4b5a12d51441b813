#pragma once
#include <memory>

#include "QuorvelSettingsFile.h"
#include "foundation/NSMutableDictionary.h"

// The whole settings file, read afresh for one change; null when the file is
// missing or is not a readable dictionary, in which case the page stores nothing.
inline std::shared_ptr<NSMutableDictionary> readSettingsFile() {
    return NSMutableDictionary::dictionaryWithContentsOfFile(QuorvelSettingsFile::path);
}

// Writes the whole dictionary back atomically; a failed write is not reported.
inline void writeSettingsFile(const NSMutableDictionary& settings) {
    settings.writeToFile(QuorvelSettingsFile::path, true);
}
