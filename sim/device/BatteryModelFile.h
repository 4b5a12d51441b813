#pragma once
#include <filesystem>
#include <optional>

#include "BatteryModel.h"
#include "Device.h"

// The battery model a device keeps while it does not run: what
// `quorvel-sim battery --discharge|--charge|--hold|--replay` set, anchored at
// device time 0, for the live device to play on from its start. It lies in
// <device>/.battery-model.json, beside the device's marker and outside the
// phone's own paths, as BatteryModel's JSON form. A device without one has a
// battery that moves only when it is set.
class BatteryModelFile {
public:
    static constexpr const char* name = ".battery-model.json";

    static std::filesystem::path path(const Device& device) { return device.root() / name; }
    // None when the device keeps no model. DeviceError, naming the file, when
    // it cannot be read or holds no model (a replay's recording is read again).
    static std::optional<BatteryModel> read(const Device& device);
    // Written anew and renamed over the old file; DeviceError when it cannot be.
    static void write(const Device& device, const BatteryModel& model);
    // The device keeps no model any more.
    static void remove(const Device& device);
};
