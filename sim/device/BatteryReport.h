#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "Device.h"

// A device's power sources as the Linux tools show them: each battery's name,
// state, charge percentage and the attribute family its charge comes from
// (charge_now/charge_full in µAh, energy_now/energy_full in µWh, or capacity in
// percent), read from the device's sys/class/power_supply.
class BatteryReport {
public:
    struct Battery {
        std::string name;               // BAT0
        std::string state;              // charging, discharging, not charging, full, unknown
        std::string family;             // charge, energy or capacity
        std::optional<long long> now;   // in the family's unit
        std::optional<long long> full;
        std::optional<double> percentage;  // now over full; none without a full above 0
    };

    static std::vector<Battery> read(const Device& device);

    //   BAT0
    //     state:        discharging
    //     percentage:   57%
    //     charge-now:   57 µAh
    //     charge-full:  100 µAh
    // or a line saying that the device has no power source.
    static std::string text(const Device& device, const std::vector<Battery>& batteries);
    // [{"name", "state", "family", "now", "full", "percentage"}...], absent values null.
    static nlohmann::ordered_json json(const std::vector<Battery>& batteries);
};
