#pragma once
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

// Plays the Settings app on a device: opens the device, starts the Settings host
// (injected libraries, then the root list of settings bundles), plays the steps
// in order (one step per string, see SettingsScript), then prints the visible
// page: its title, one line per row with its label and shown value, and the
// colour of a colour wheel on it; with `json`, the same as one JSON object:
//
//   {"page": title, "class": page class, "rows": [{"section", "id", "label",
//    "cell", "value"}...], "color": "ff00ff00" (only with a colour wheel)}
//
// With `fullShots`, each shot step draws the whole page, however long.
//
// Doubtful steps are played with a warning on `err`: a colour that is not 8 hex
// digits, and a colour button tapped while there is no settings file (the
// page then stores nothing, as it must).
//
// Gives 0, or 1 with a message on `err` when the device cannot be opened or a
// step cannot be played.
int runSettingsCommand(const std::filesystem::path& deviceFolder, bool json, const std::vector<std::string>& steps,
                       std::ostream& out, std::ostream& err, bool fullShots = false);
