#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "BatteryModel.h"
#include "BatteryStatus.h"
#include "Device.h"

// A change of the device's battery, as `quorvel-sim battery`, the live
// device's API and its page ask for one: a battery that stays as it is set
// (the simulated battery's charge, its charging state alone, no power source
// at all, or this machine's own), or one that follows the device clock (a
// model: holding, discharging, charging or replaying a recorded history).
struct BatteryChange {
    enum class Kind { charge, status, none, host, model };

    Kind kind = Kind::charge;
    // charge: the simulated battery's charge and maximum, each 0 to Device::largestCapacity
    long long current = 0, maximum = 0;
    // charge: its charging state (without one, it follows from the charge); status: the state alone
    std::optional<BatteryStatus> status;
    // model: what the battery does as the clock moves
    BatteryModel::Kind model = BatteryModel::Kind::hold;
    double rate = 0;             // discharge, charge: percent of the maximum an hour
    std::string recording;       // replay: a UPower history file, or the name of one the live device offers
    std::optional<double> from;  // replay: the Unix time in it that plays first; its first line's by default

    // The change a JSON object asks for, `what` naming it in messages ("the
    // request body", "the battery"): a fixed battery, {"current": N, "max": M}
    // with an optional "status", {"status": S} alone, {"none": true} or
    // {"host": true}; or a battery that follows the clock, {"discharge": N} or
    // {"charge": M} (percent of the maximum an hour; the model checks the
    // range), {"hold": true}, or {"replay": NAME} with an optional "from" (a
    // Unix time in it), NAME being one of the recordings the live device
    // offers, by name, never a file. JsonFields::Error when it is none of those.
    static BatteryChange fromJson(const nlohmann::json& object, const std::string& what);

    // A model's battery from device time `time`, starting from `battery`: a
    // simulated battery's charge, maximum and status. A replay takes only the
    // maximum, 100 when the battery is not simulated, and reads `recording` as
    // a file; the others need a simulated battery (DeviceError). The model's
    // errors are BatteryModel::Error, the recording's BatteryHistory::Error.
    BatteryModel startingAt(double time, const Device::Battery& battery) const;
};
