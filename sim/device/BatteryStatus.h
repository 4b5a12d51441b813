#pragma once
#include <optional>
#include <string>
#include <string_view>

// A battery's charging state, as the kernel's power_supply class words it in
// a battery's `status` file: "Charging", "Discharging", "Not charging",
// "Full", "Unknown". The files, the battery models, the API and the page all
// use these words; this is the one place that names them.
enum class BatteryStatus { charging, discharging, notCharging, full, unknown };

std::string_view batteryStatusName(BatteryStatus status);
// Nothing for a word that names no state (the words are compared exactly).
std::optional<BatteryStatus> batteryStatusNamed(std::string_view name);
// Every state's word, quoted and joined, for messages: "\"Charging\", ..., \"Unknown\"".
std::string batteryStatusList();
