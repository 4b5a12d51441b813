#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BatteryModel.h"
#include "Device.h"
#include "DeviceModel.h"
#include "Orientation.h"
#include "ProcessSupervisor.h"
#include "WallClock.h"

// The live device as it stands, at one moment: what GET /api/state and the
// page's first message show.
struct DeviceState {
    DeviceModel screen;  // the model, its screen as held now
    Orientation orientation = Orientation::portrait;
    std::string foreground;
    // Every program started so far; one that does not run (a home screen
    // between two starts, an application that ended) has pid 0.
    std::vector<ProcessSupervisor::Process> processes;
    double clock = 0;      // device seconds
    double clockRate = 0;  // device seconds a real second; 0: manual
    WallClock wallClock;   // the time of day of each device time
    Device::Battery battery;
    std::optional<BatteryModel> batteryModel;  // none when the battery follows none
    std::uint64_t screenSequence = 0;
};
