#pragma once
#include <nlohmann/json.hpp>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "BatteryChange.h"
#include "BatteryModel.h"
#include "Device.h"
#include "DeviceClock.h"
#include "DeviceEvents.h"
#include "FileWatcher.h"
#include "HostMessages.h"
#include "HostRegistry.h"

// The running device's battery: the only code that writes its power_supply
// files and the model the device folder keeps (BatteryModelFile), and tells
// the hosts when the files changed. The battery either stays as it was set or
// follows a model as device time passes.
//
// Following a model: whenever what the files should hold changes
// (BatteryModel::nextChange, by the model's changeStep), it rewrites them as
// the kernel would (Device::updateBattery), posts a "battery" event and tells
// the hosts, whose battery icons follow; the bars read the files on their own
// timers. On a running clock, a thread sleeps until the next change falls due
// and then writes it. A clock moved forward (advanceClock) moves in steps,
// from just before one change to the next: the hosts fire the timers due
// before the change, the files change, and the timers at and after it read
// the new files. So each timer reads the files exactly as they stand at its
// time. Nothing polls: with no model, or a model that changes no more,
// nothing runs.
//
// The folder's model is watched: one that `quorvel-sim battery` writes while
// the device runs is followed from then on, and one it removes (a fixed
// charge, --none, --host) ends the model, the battery staying as the files
// say. The controller's own writes of the file are not news to it.
class BatteryController {
public:
    // Told on every change of what the battery follows, at device time
    // `time`: the model from then on; none for a battery that stays as it is.
    using Followed = std::function<void(double time, const std::optional<BatteryModel>& model)>;

    // Runs the model the folder keeps (from device time 0, where the clock
    // starts) and watches the folder. `followed` is told of the start too.
    BatteryController(Device& device, DeviceClock& clock, HostRegistry& hosts, DeviceEvents& events,
                      Followed followed);
    ~BatteryController();
    BatteryController(const BatteryController&) = delete;
    BatteryController& operator=(const BatteryController&) = delete;

    // Changes the battery as `quorvel-sim battery` does and tells the hosts: a
    // fixed battery ends the model; a model starts from the battery as it
    // stands (a replay's recording is a file here). LiveFailure
    // batteryRefused for a battery or model that cannot be (out of range, a
    // recording that cannot be read, naming its line; no simulated battery to
    // run), batteryNotSimulated for a charging state alone on a battery that
    // is not the simulated one.
    void change(const BatteryChange& change);
    // The model followed now, with its start; none when the battery stays as it is.
    std::optional<BatteryModel> model() const;
    Device::Battery battery() const { return device_.battery(); }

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
    // Stops watching and following, and keeps the model in the folder where it
    // stands now, for the device's next run; the files stay as they are.
    void stop();

private:
    // Follows `model` from device time `time` on (none: the battery stays as
    // it is), writes the files as it says they stand then, and tells of it.
    // Under stepping_.
    void follow(double time, std::optional<BatteryModel> model);
    // Writes what the model says at `time`, when one runs; under stepping_.
    void writeAt(double time);
    // The battery's files changed: a battery event, and the hosts are told.
    void tell(const Device::Battery& battery);
    // Keeps the model in the folder (removes the file for none).
    void keep(const std::optional<BatteryModel>& model);
    // The folder's model file changed.
    void keptChanged();
    void watch();

    Device& device_;
    DeviceClock& clock_;
    HostRegistry& hosts_;
    DeviceEvents& events_;
    Followed followed_;
    // Held while the files change and the hosts hear of it, and through a clock
    // move, so the thread, a change and a move never write at once.
    std::mutex stepping_;
    // Held while the model file is written with kept_, or read and compared
    // with it: the watcher never reads the file between the two halves of a
    // write made here and takes the file it replaces for someone else's.
    std::mutex keeping_;
    mutable std::mutex mutex_;  // what follows
    std::condition_variable changed_;
    std::optional<BatteryModel> model_;
    double written_ = 0;     // the device time the files were last written for
    nlohmann::json kept_;    // the model file as last written or read here: a model's JSON, null for none
    bool stopping_ = false;
    std::thread runner_;
    std::unique_ptr<FileWatcher> watcher_;  // last, so it goes first
};
