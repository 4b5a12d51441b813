#pragma once
#include <optional>
#include <string>

// A change of the live device's battery, one of those `quorvel-sim battery`
// makes: the simulated battery's charge (with a charging state, or the one that
// follows from the charge), a charging state alone for the simulated battery,
// no power source at all, or the machine's own.
struct BatteryChange {
    enum class Kind { charge, none, host, status } kind = Kind::charge;
    long long current = 0, maximum = 0;  // 0 to 2^31 - 1, as a battery reports them
    std::optional<std::string> status;    // one of Device::batteryStatuses()
};
