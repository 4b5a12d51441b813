/*
 * Maps battery states to the kernel's words and back through one table, so a state added to the
 * enum needs a row there before either lookup or the joined list knows it.
 */
#include "BatteryStatus.h"

#include <utility>

namespace {

constexpr std::pair<BatteryStatus, std::string_view> statusNames[] = {
    {BatteryStatus::charging, "Charging"},
    {BatteryStatus::discharging, "Discharging"},
    {BatteryStatus::notCharging, "Not charging"},
    {BatteryStatus::full, "Full"},
    {BatteryStatus::unknown, "Unknown"},
};

}  // namespace

std::string_view batteryStatusName(BatteryStatus status) {
    for (const auto& [value, name] : statusNames)
        if (value == status) return name;
    // Reached only by a value that has no row in the table.
    return "Unknown";
}

std::optional<BatteryStatus> batteryStatusNamed(std::string_view name) {
    for (const auto& [value, text] : statusNames)
        if (text == name) return value;
    return std::nullopt;
}

std::string batteryStatusList() {
    std::string list;
    for (const auto& [value, name] : statusNames) list += (list.empty() ? "\"" : ", \"") + std::string(name) + "\"";
    return list;
}
