#include "SettingsCommand.h"

#include <nlohmann/json.hpp>

#include "CommandFailure.h"
#include "Device.h"
#include "QuorvelSettingsFile.h"
#include "SettingsHost.h"
#include "SettingsScript.h"
#include "SettingsStep.h"
#include "foundation/DeviceRoot.h"

namespace {

void printText(const SettingsScript::Page& page, std::ostream& out) {
    out << page.title << '\n';
    for (const auto& row : page.rows) {
        // A row without a label (the colour wheel) is named by its section's
        // header, as on the screen.
        const std::string& label = row.label.empty() ? row.section : row.label;
        // A custom cell's text that names its row ("Count: 2") stands alone.
        if (!label.empty() && row.value.starts_with(label)) out << "  " << row.value;
        else if (row.value.empty()) out << "  " << label;
        else out << "  " << label << ": " << row.value;
        out << '\n';
    }
    if (page.color) out << "color: " << *page.color << '\n';
}

void printJson(const SettingsScript::Page& page, std::ostream& out) {
    nlohmann::ordered_json json{{"page", page.title}, {"class", page.className}, {"rows", nlohmann::json::array()}};
    for (const auto& row : page.rows)
        json["rows"].push_back({{"section", row.section},
                                {"id", row.identifier},
                                {"label", row.label},
                                {"cell", row.cell},
                                {"value", row.value}});
    if (page.color) json["color"] = *page.color;
    out << json.dump(2) << '\n';
}

// The bar colour page's buttons, which store into the settings file only when
// it exists.
bool storesColors(const std::string& action) {
    return action == "setEmptyColor" || action == "setFullColor" || action == "setColorForPercent" ||
           action == "clearStaticColors";
}

bool settingsFileExists() {
    std::error_code error;
    return std::filesystem::exists(DeviceRoot::resolve(QuorvelSettingsFile::path), error);
}

}  // namespace

SettingsCommand::SettingsCommand(CLI::App& app)
    : Command(app, "settings", "play a user's steps in the Settings app and print the page") {
    // Its words are no options ("step height -"): its options are declared for
    // --help and also found among the words.
    command_->prefix_command();
    addDeviceOption();
    command_->add_flag("--json", json_, "print the page as JSON");
    command_->add_flag("--full", full_, "shot steps draw the whole page, however long");
    command_->footer(
        "Steps, each one argument or a step word followed by its arguments:\n"
        "  open NAME | tap X | toggle KEY | choose KEY VALUE | step ID +|- | pick AARRGGBB |\n"
        "  wheel X Y | slider brightness|opacity V | scrollTo X (or scroll X) | back | shot FILE.png\n"
        "Example: quorvel-sim settings open Quorvel toggle enabled step height + \"open Bar colours\"");
}

void SettingsCommand::run(std::ostream& out, std::ostream& err) {
    const std::vector<std::string> words =
        takeOptionsAmong(command_->remaining(), {{"--json", &json_}, {"--full", &full_}});
    std::vector<std::string> steps;
    try {
        steps = SettingsStep::linesFromWords(words);
    } catch (const SettingsStep::Error& e) {
        throw CommandFailure(CommandFailure::usage, e.what());
    }
    play(device_, steps, json_, full_, out, err);
}

void SettingsCommand::play(const std::filesystem::path& deviceFolder, const std::vector<std::string>& steps,
                           bool json, bool fullShots, std::ostream& out, std::ostream& err) {
    const Device device = Device::open(deviceFolder);
    // The Settings app is one of the device's processes: its respring ends
    // the device's own SpringBoard, through the device's killall.
    device.enterProcessEnvironment();
    SettingsHost host(device);
    SettingsScript script(host);
    script.setFullShots(fullShots);
    for (const auto& step : steps) {
        try {
            script.run(step);
        } catch (const SettingsScript::Error& e) {
            throw CommandFailure(CommandFailure::refused, "step \"" + step + "\": " + e.what());
        }
        for (const auto& warning : script.takeWarnings())
            err << "quorvel-sim settings: step \"" << step << "\": warning: " << warning << '\n';
        if (storesColors(script.lastAction()) && !settingsFileExists())
            err << "quorvel-sim settings: step \"" << step << "\": warning: there is no settings file at "
                << DeviceRoot::resolve(QuorvelSettingsFile::path).string()
                << ", so nothing was stored; turning the bar on (toggle enabled) makes one\n";
    }
    const auto page = script.visiblePage();
    if (json) printJson(page, out);
    else printText(page, out);
}
