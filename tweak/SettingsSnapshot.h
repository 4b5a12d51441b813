#pragma once
// The settings file as it was when the library was loaded into this process. It
// is read once, at load, and never written; every setting the library uses comes
// from here, never from the file. Beside the dictionary, the readings that the
// bar's layout and drawing need are derived from it at the same time.

#include "BarSettings.h"
#include "foundation/NSDictionary.h"

// Reads the settings file into the snapshot and derives the bar's settings.
// The snapshot is absent when the file is missing, unreadable, or not a
// dictionary. Runs at load; tests run it again after pointing the device root
// elsewhere.
void loadSettingsSnapshot();

// The dictionary read at load; null when there is none.
const NSDictionary* settingsSnapshot();

// The bar's readings of the snapshot; every key reads as absent before the
// snapshot is loaded and when there is none.
const BarSettings& barSettings();
