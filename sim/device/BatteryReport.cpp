/*
 * Reads a device's batteries into plain records, which text and json then render without going
 * back to the battery files. A value that could not be had stays an empty optional all the way,
 * and shows as "unknown" in the text and as null in the JSON.
 */
#include "BatteryReport.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>

#include "iokit/PowerSupplyClass.h"

namespace fs = std::filesystem;

namespace {

// The family the reader takes the charge from: the first whose two attributes
// are both there, as the kernel's power_supply class offers them.
std::string familyOf(const fs::path& folder) {
    // The error_code form does not throw; an attribute that cannot be looked up counts as absent.
    auto has = [&](const char* name) {
        std::error_code error;
        return fs::exists(folder / name, error);
    };
    if (has("charge_now") && has("charge_full")) return "charge";
    if (has("energy_now") && has("energy_full")) return "energy";
    return "capacity";
}

std::string unitOf(const std::string& family) {
    if (family == "charge") return " µAh";
    if (family == "energy") return " µWh";
    return "%";
}

std::string percentText(double percentage) {
    char text[32];
    // Four significant digits, without trailing zeros: 57.342 gives "57.34%" and 57 gives "57%".
    std::snprintf(text, sizeof text, "%.4g%%", percentage);
    return text;
}

}  // namespace

std::vector<BatteryReport::Battery> BatteryReport::read(const Device& device) {
    std::vector<Battery> batteries;
    for (const auto& found : PowerSupplyClass::readBatteries(device.powerSupplyFolder())) {
        Battery battery{found.name, "unknown", familyOf(device.powerSupplyFolder() / found.name), found.current,
                        found.maximum, std::nullopt};
        if (found.status) {
            battery.state = *found.status;
            // "Not charging" becomes "not charging". The lambda takes unsigned char because
            // tolower is undefined for negative values other than EOF.
            std::transform(battery.state.begin(), battery.state.end(), battery.state.begin(),
                           [](unsigned char c) { return std::tolower(c); });
        }
        // A maximum of 0 leaves the percentage empty instead of dividing by it; now and full are
        // still passed on. The result is not capped, so a charge above the maximum gives more than
        // 100.
        if (found.current && found.maximum && *found.maximum > 0)
            battery.percentage = 100.0 * static_cast<double>(*found.current) / static_cast<double>(*found.maximum);
        batteries.push_back(std::move(battery));
    }
    return batteries;
}

std::string BatteryReport::text(const Device& device, const std::vector<Battery>& batteries) {
    if (batteries.empty()) return "no power source in " + device.powerSupplyFolder().string() + "\n";
    std::string text;
    for (const Battery& battery : batteries) {
        text += battery.name + "\n";
        text += "  state:        " + battery.state + "\n";
        text += "  percentage:   " + (battery.percentage ? percentText(*battery.percentage) : "unknown") + "\n";
        // The capacity family gets only the percentage line here, while json lists its now and
        // full as well.
        if (battery.family == "capacity") continue;
        const std::string unit = unitOf(battery.family);
        text += "  " + battery.family + "-now:   " + (battery.now ? std::to_string(*battery.now) + unit : "unknown") +
                "\n";
        text += "  " + battery.family + "-full:  " +
                (battery.full ? std::to_string(*battery.full) + unit : "unknown") + "\n";
    }
    return text;
}

nlohmann::ordered_json BatteryReport::json(const std::vector<Battery>& batteries) {
    // Made an array from the outset, so that no batteries give [] and not null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const Battery& battery : batteries) {
        nlohmann::ordered_json entry{{"name", battery.name}, {"state", battery.state}, {"family", battery.family}};
        // The key is written even without a value, so the entries have the same fields. Both
        // branches are spelled as ordered_json because the conditional needs a common type.
        entry["now"] = battery.now ? nlohmann::ordered_json(*battery.now) : nlohmann::ordered_json(nullptr);
        entry["full"] = battery.full ? nlohmann::ordered_json(*battery.full) : nlohmann::ordered_json(nullptr);
        entry["percentage"] = battery.percentage ? nlohmann::ordered_json(*battery.percentage) : nlohmann::ordered_json(nullptr);
        list.push_back(entry);
    }
    return list;
}
