#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "coregraphics/CGGeometry.h"
#include "foundation/PlistNode.h"

// The settings file as it was when the library was loaded into this process. It
// is read once, at load, and never written; every setting the library uses is
// looked up here, never in the file.

// Reads the settings file into the snapshot. Absent when the file is missing,
// unreadable, or not a dictionary. Runs at load; tests run it again after
// pointing the device root elsewhere.
void loadSettingsSnapshot();

// The value under the key; nothing when the key or the whole snapshot is absent.
PlistNode settingsLookup(std::string_view key);

// The readings of a value. A value of a type the reading cannot use (a text for a
// number, a number for a text, a container) reads as absent.
// Boolean: a stored boolean or number; absent reads as off.
bool settingsBoolean(std::string_view key);
// A number converted to single precision, then widened to the coordinate type.
std::optional<CGFloat> settingsSinglePrecision(std::string_view key);
// A number converted to a signed integer of the word size.
std::optional<long> settingsInteger(std::string_view key);
// A stored text.
std::optional<std::string> settingsText(std::string_view key);
