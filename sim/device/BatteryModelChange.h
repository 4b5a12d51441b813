#pragma once
#include <filesystem>
#include <optional>

#include "BatteryModel.h"
#include "Device.h"

// A battery model asked for, as `quorvel-sim battery --discharge | --charge |
// --hold | --replay` and the live device take it: the model is made when it
// starts, from the battery as it stands then.
struct BatteryModelChange {
    BatteryModel::Kind kind = BatteryModel::Kind::hold;
    double rate = 0;                  // discharge, charge: percent of the maximum an hour
    std::filesystem::path recording;  // replay: a UPower history file
    std::optional<double> from;       // replay: the Unix time in it that plays first; its first line's by default

    // The model from device time `time`, starting from `battery`: a simulated
    // battery's charge, maximum and status (an unknown status reads as
    // "Unknown"). A replay takes only the maximum, 100 when the battery is not
    // simulated; the others need a simulated battery (DeviceError). The
    // model's errors are BatteryModel::Error, the recording's BatteryHistory::Error.
    BatteryModel startingAt(double time, const Device::Battery& battery) const;
};
