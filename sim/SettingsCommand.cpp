#include "SettingsCommand.h"

#include <nlohmann/json.hpp>

#include "QuorvelSettingsFile.h"
#include "Device.h"
#include "SettingsHost.h"
#include "SettingsScript.h"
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

int runSettingsCommand(const std::filesystem::path& deviceFolder, bool json, const std::vector<std::string>& steps,
                       std::ostream& out, std::ostream& err, bool fullShots) {
    try {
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
                err << "quorvel-sim settings: step \"" << step << "\": " << e.what() << '\n';
                return 1;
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
        return 0;
    } catch (const std::exception& e) {
        err << "quorvel-sim settings: " << e.what() << '\n';
        return 1;
    }
}
