#include "SettingsCommand.h"

#include <nlohmann/json.hpp>

#include "Device.h"
#include "SettingsHost.h"
#include "SettingsScript.h"

namespace {

void printText(const SettingsScript::Page& page, std::ostream& out) {
    out << page.title << '\n';
    for (const auto& row : page.rows) {
        // A custom cell's text that names its row ("Count: 2") stands alone.
        if (!row.label.empty() && row.value.starts_with(row.label)) out << "  " << row.value;
        else if (row.value.empty()) out << "  " << row.label;
        else out << "  " << row.label << ": " << row.value;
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

}  // namespace

int runSettingsCommand(const std::filesystem::path& deviceFolder, bool json, const std::vector<std::string>& steps,
                       std::ostream& out, std::ostream& err) {
    try {
        SettingsHost host(Device::open(deviceFolder));
        SettingsScript script(host);
        for (const auto& step : steps) {
            try {
                script.run(step);
            } catch (const SettingsScript::Error& e) {
                err << "quorvel-sim settings: step \"" << step << "\": " << e.what() << '\n';
                return 1;
            }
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
