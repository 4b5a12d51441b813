#pragma once
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "BatteryModel.h"
#include "Device.h"
#include "DeviceClock.h"
#include "DeviceEvents.h"
#include "HostMessages.h"
#include "HostRegistry.h"

// The device's battery running its model as device time passes. Whenever what
// the power_supply files should hold changes (BatteryModel::nextChange, by the
// model's changeStep), it rewrites them as the kernel would (Device::
// updateBattery), posts a "battery" event and tells the hosts, whose battery
// icons follow; the bars read the files on their own timers.
//
// On a running clock, a thread sleeps until the next change falls due and
// then writes it. A clock moved forward (advanceClock) moves in steps, from
// just before one change to the next: the hosts fire the timers due before
// the change, the files change, and the timers at and after it read the new
// files. So each timer reads the files exactly as they stand at its time.
// Nothing polls: with no model, or a model that changes no more, nothing runs.
class BatteryRunner {
public:
    BatteryRunner(Device& device, DeviceClock& clock, HostRegistry& hosts, DeviceEvents& events);
    // Stops the thread.
    ~BatteryRunner();
    BatteryRunner(const BatteryRunner&) = delete;
    BatteryRunner& operator=(const BatteryRunner&) = delete;

    // Runs `model` from now on and writes the files as it says they stand now;
    // none: the battery keeps what its files hold. DeviceError when the files
    // cannot be written.
    void run(std::optional<BatteryModel> model);
    std::optional<BatteryModel> model() const;
    // Moves the device clock forward by `seconds` through the model's changes;
    // the hosts' replies to every move.
    std::vector<HostMessages::Reply> advanceClock(double seconds);
    // The device sleeps through `seconds`: the files are written as the model
    // says they stand at the wake, then the clock moves there while no host
    // fires a timer, so what fell due fires on waking and reads them. The
    // hosts' replies.
    std::vector<HostMessages::Reply> sleepFor(double seconds);
    // The clock's rate changed: the wait for the next change is worked out again.
    void clockChanged();
    // Ends the thread; the files stay as they are.
    void stop();

private:
    void watch();
    // Writes what the model says at `time`, when a model runs; under stepping_.
    void writeAt(double time);

    Device& device_;
    DeviceClock& clock_;
    HostRegistry& hosts_;
    DeviceEvents& events_;
    // Held while the files change and the hosts hear of it, and through a clock
    // move, so the thread and a move never write at once.
    std::mutex stepping_;
    mutable std::mutex mutex_;  // the model and the time of the last write
    std::condition_variable changed_;
    std::optional<BatteryModel> model_;
    double written_ = 0;  // the device time the files were last written for
    bool stopping_ = false;
    std::thread watcher_;
};
