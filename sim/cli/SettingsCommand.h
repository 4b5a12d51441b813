#pragma once
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "Command.h"

// `quorvel-sim settings`: a user playing the Settings app on a device.
//
//   quorvel-sim settings [--device DIR] [--json] [--full] STEP...
//
// Each step is one word ("step height +"), or a step word followed by its
// arguments (step height +), as SettingsStep::linesFromWords joins them; a
// label with spaces is quoted either way.
class SettingsCommand : public Command {
public:
    explicit SettingsCommand(CLI::App& app);
    void run(std::ostream& out, std::ostream& err) override;

    // Opens the device, starts the Settings host (injected libraries, then the
    // root list of settings bundles), plays the steps in order (one step per
    // string, see SettingsStep), then prints the visible page: its title, one
    // line per row with its label and shown value, and the colour of a colour
    // wheel on it; with `json`, the same as one JSON object:
    //
    //   {"page": title, "class": page class, "rows": [{"section", "id", "label",
    //    "cell", "value"}...], "color": "ff00ff00" (only with a colour wheel)}
    //
    // With `fullShots`, each shot step draws the whole page, however long.
    //
    // Doubtful steps are played with a warning on `err`: a colour that is not 8
    // hex digits, and a colour button tapped while there is no settings file
    // (the page then stores nothing, as it must). A step that cannot be played
    // is a CommandFailure naming it; a device that cannot be opened, DeviceError.
    static void play(const std::filesystem::path& deviceFolder, const std::vector<std::string>& steps, bool json,
                     bool fullShots, std::ostream& out, std::ostream& err);

private:
    bool json_ = false, full_ = false;
};
