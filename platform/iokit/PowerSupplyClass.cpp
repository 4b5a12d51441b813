#include "iokit/PowerSupplyClass.h"

#include <algorithm>
#include <charconv>
#include <fstream>

namespace {

std::optional<std::string> readAttribute(const std::filesystem::path& entry, const char* attribute) {
    std::ifstream in(entry / attribute);
    std::string text;
    // sysfs attributes are one short line; anything longer is not a value we know.
    if (!in || !std::getline(in, text) || text.size() > 64) return std::nullopt;
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.pop_back();
    return text;
}

std::optional<long long> readNumber(const std::filesystem::path& entry, const char* attribute) {
    auto text = readAttribute(entry, attribute);
    if (!text || text->empty()) return std::nullopt;
    long long value = 0;
    auto [end, error] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (error != std::errc() || end != text->data() + text->size()) return std::nullopt;
    return value;
}

bool isSystemBattery(const std::string& name) { return name.starts_with("BAT") || name.starts_with("CMB"); }

}  // namespace

std::vector<PowerSupplyBattery> PowerSupplyClass::readBatteries(const std::filesystem::path& folder) {
    std::vector<PowerSupplyBattery> batteries;
    std::error_code error;
    for (const auto& dirEntry : std::filesystem::directory_iterator(folder, error)) {
        const auto& entry = dirEntry.path();
        if (readAttribute(entry, "type") != "Battery") continue;
        if (readNumber(entry, "present") == 0) continue;  // a missing file means present
        if (readAttribute(entry, "scope") == "Device") continue;

        PowerSupplyBattery battery{entry.filename().string(), std::nullopt, std::nullopt, std::nullopt};
        auto chargeNow = readNumber(entry, "charge_now"), chargeFull = readNumber(entry, "charge_full");
        auto energyNow = readNumber(entry, "energy_now"), energyFull = readNumber(entry, "energy_full");
        if (chargeNow && chargeFull) {
            battery.current = chargeNow;
            battery.maximum = chargeFull;
        } else if (energyNow && energyFull) {
            battery.current = energyNow;
            battery.maximum = energyFull;
        } else if (auto capacity = readNumber(entry, "capacity")) {
            battery.current = capacity;
            battery.maximum = 100;
        }
        battery.status = readAttribute(entry, "status");
        batteries.push_back(std::move(battery));
    }
    std::sort(batteries.begin(), batteries.end(), [](const auto& a, const auto& b) {
        if (isSystemBattery(a.name) != isSystemBattery(b.name)) return isSystemBattery(a.name);
        return a.name < b.name;
    });
    return batteries;
}
