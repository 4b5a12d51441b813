#pragma once
#include <optional>
#include <string>
#include <vector>

// One battery as the kernel's power_supply class describes it.
struct PowerSupplyBattery {
    std::string name;                 // the entry's folder name: BAT0, CMB1, hidpp_battery_0
    std::optional<long long> current;  // charge_now (µAh), energy_now (µWh) or capacity (percent)
    std::optional<long long> maximum;  // charge_full, energy_full or 100, in the same family
    std::optional<std::string> status;  // "Charging", "Discharging", "Not charging", "Full", "Unknown"
};

// Reads the batteries of a power_supply class folder. Only entries of type
// Battery that are present and not scoped to a device (a mouse's or a pen's
// battery) count; system batteries (BAT…, CMB…) come first, then by name. The
// current and maximum values come from one family only, the first that has
// both; the files of later families are not read. Missing, unreadable or
// malformed attributes are left out, never guessed. Attributes are small
// regular files: at most one short line of each is read, links are followed,
// and anything else in an attribute's place (a FIFO, a device) reads as
// missing without waiting.
class PowerSupplyClass {
public:
    // The folder as text: a std::filesystem::path converts to it.
    static std::vector<PowerSupplyBattery> readBatteries(const std::string& folder);
};
