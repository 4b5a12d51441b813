#pragma once
// Room sim/live: the running device, with no network in it: the processes and
// their supervisor, the host connections and what the hosts report, the
// screen server, the clock, the battery (its controller and its model over
// time), the level bars, the settings file's report, a lock (DeviceLock), the
// day's record as it runs and the events (this file is the room's front: what
// the device can be asked, a small facade over those parts). It uses
// sim/hostlink, sim/device and sim/day, and the platform's stand-ins; never
// sim/apps (it meets the hosts only through messages and shared frames) nor
// the rooms that use it (sim/record, sim/flow, sim/web). Its failures are
// LiveFailure, in the device's own terms.

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "BarRegistry.h"
#include "BatteryChange.h"
#include "DayRecord.h"
#include "DayRecorder.h"
#include "Device.h"
#include "DeviceClock.h"
#include "DeviceEvents.h"
#include "DeviceLock.h"
#include "DeviceModel.h"
#include "DeviceState.h"
#include "LiveFailure.h"
#include "Orientation.h"
#include "RecordingCatalogue.h"
#include "ScreenUpdate.h"
#include "SettingsReporter.h"
#include "TouchPhase.h"
#include "WallClock.h"

class BatteryController;
class HostLifecycle;
class HostRegistry;
class ProcessSupervisor;
class ScreenServer;

// A simulated device brought to life: its processes run (the home screen at
// once, the Settings app when opened), its clock runs, and its screen can be
// seen and touched. Whoever serves the device (the web side) goes through
// these operations and watches events(). Failures throw LiveFailure.
class LiveDevice {
public:
    // The furthest one request may move the clock: a week, some two thousand
    // firings of a five-minute timer.
    static constexpr double longestClockMove = 7 * 24 * 3600;
    // The span of device time the day's chart shows.
    static constexpr double dayChartSpan = 24 * 3600;

    // Opens the device (DeviceError when the folder holds none, or a device
    // made before it had its own killall), follows the battery model the
    // device keeps (BatteryModelFile) and starts the home screen (LiveFailure
    // cannotStart when it cannot). The clock runs at `clockRate` device
    // seconds a real second, or stands still until moved
    // (DeviceClock::manualRate). The host programs are found in
    // `programFolder`; the log lines are also written to `logEcho` unless it
    // is null. The device's time of day is `wallClock` when given (a flow's,
    // fixed so that its pictures never depend on when it runs), else this
    // machine's from now, until the battery follows a replay (wallClock()).
    LiveDevice(const std::filesystem::path& folder, DeviceModel model, double clockRate,
               const std::filesystem::path& programFolder, std::FILE* logEcho = nullptr,
               std::optional<WallClock> wallClock = std::nullopt);
    // Ends every process it started, and keeps the battery model where it stands.
    ~LiveDevice();
    LiveDevice(const LiveDevice&) = delete;
    LiveDevice& operator=(const LiveDevice&) = delete;

    // The device folder.
    const std::filesystem::path& folder() const { return device_.root(); }
    // The model, upright; screen() is its screen as the device is held now.
    const DeviceModel& model() const { return model_; }
    DeviceModel screen() const;
    // What happens on the device, for watchers.
    DeviceEvents& events() { return events_; }
    DeviceState state() const;

    // A touch phase at a point in screen points, for the application in
    // front; the host's answer ({"view": "AppIconView"} for a touch that
    // landed on a view).
    nlohmann::json touch(TouchPhase phase, double x, double y);
    // The home button: the home screen comes to the front.
    void home();
    // Starts the application (one of Device::hostPrograms) if it does not run
    // and brings it to the front.
    void open(const std::string& application);
    // The application in front.
    std::string foreground() const;

    // The device clock's reading, in device seconds since the device started.
    double clock() const;
    // Device seconds a real second; DeviceClock::manualRate for a manual clock.
    double clockRate() const;
    // The device's time of day: this machine's from the start, or, since the
    // battery began to follow a replay (as the device started, or later), the
    // recording's, so that the device time then shows the replay's first
    // time. The status bars, the clock event's and the day's chart keep to it.
    WallClock wallClock() const;
    // Moves the clock forward, through the battery model's changes: every
    // timer on the way reads the battery as it stands at its time. The new
    // reading; posts a clock event. LiveFailure clockMoveOutOfRange beyond
    // longestClockMove.
    double advanceClock(double seconds);
    // Locks the device for `seconds` of device time and wakes it (DeviceLock::lock).
    DeviceLock::Span lock(double seconds);
    // Runs the clock at `rate` device seconds a real second from now on, 0:
    // manual (LiveFailure clockMoveOutOfRange beyond 0 to
    // DeviceClock::fastestRate); posts a clock event with the rate.
    void setClockRate(double rate);

    // Changes the battery as `quorvel-sim battery` does, then tells the hosts
    // (BatteryController::change): a fixed battery ends the model that ran; a
    // model runs from now on, starting from the battery as it stands, the
    // files following the clock, each change posted as a battery event. A
    // replay names one of the recordings() by name, never a file
    // (LiveFailure batteryRefused for a name not offered).
    void changeBattery(const BatteryChange& change);
    Device::Battery battery() const;
    // The model the battery follows, with its start; none when it follows none.
    std::optional<BatteryModel> batteryModel() const;
    // The recordings a replay may name.
    const std::vector<RecordingCatalogue::Recording>& recordings() const { return recordings_.all(); }

    // The chart of the last dayChartSpan seconds of device time: the true
    // charge, each bar's samples and repaints (DayChart), as SVG. A day event
    // tells when it changed: a bar repainted or came or went, the battery
    // model changed, the clock was moved or its rate changed.
    std::string dayChartSvg() const;
    // The record of the last `seconds` of device time (at most DayRecorder::kept), up to now.
    DayRecord day(double seconds) const;

    // The settings file as JSON; null when there is none. LiveFailure
    // settingsUnreadable when it is not a property list.
    nlohmann::json settings() const;
    // What a settings event carries whenever the file changed.
    SettingsReport settingsReport() const;
    // That process's window as a view tree, frames in screen points.
    nlohmann::json views(const std::string& process);
    // Plays a step of a user in the Settings app (a word and its arguments,
    // as the steps' grammar has them) in the Settings app that runs, through
    // its own hit-testing and touches: {"action", "warnings"}, or {"error":
    // why} when the app could not play it (see HostMessages::PlayStep).
    // LiveFailure noSuchProcess when the Settings app does not run.
    nlohmann::json playSettingsStep(const std::string& word, const std::vector<std::string>& arguments);

    // The screen for its watchers. Each is cheap, thread-safe and never waits
    // for a host. The sequence moves on with every new picture shown (also
    // when the application in front changes); a screen event tells of it.
    std::uint64_t screenSequence() const;
    // What changed since the picture of sequence `since` (ScreenServer::update).
    ScreenUpdate screenUpdate(std::uint64_t since) const;
    // The whole picture, for those who encode it.
    ScreenPicture screenPicture() const;
    // The level bar in each running process, as its host last reported it
    // (a bar event tells of each change).
    std::vector<BarReport> bars() const { return bars_.all(); }

    // Turns the screen to `to`, the other way when none is given (ScreenServer::turn).
    HeldScreen rotate(std::optional<Orientation> to);

    // Ends every process and starts no other.
    void stop();

private:
    // The day's record follows the battery from `time`: its model, or a
    // fixed charge held; posts a batteryModel event and a day event. A replay
    // sets the time of day (wallClock()), and a clock event tells of it.
    void recordBattery(double time, std::optional<BatteryModel> model);
    void postDay();

    Device device_;
    const DeviceModel model_;
    const RecordingCatalogue recordings_;
    DeviceClock clock_;
    DeviceEvents events_;
    BarRegistry bars_;
    DayRecorder day_;
    // Made in the order the constructor says; ended from the last: the
    // battery first, which talks to the hosts; the supervisor, whose
    // processes' ends reach the lifecycle; then the registry's connections,
    // whose threads may still tell the lifecycle and the screen what their
    // hosts sent; then those.
    std::unique_ptr<SettingsReporter> settings_;
    std::unique_ptr<ScreenServer> screen_;
    std::unique_ptr<HostLifecycle> lifecycle_;
    std::unique_ptr<HostRegistry> hosts_;
    std::unique_ptr<ProcessSupervisor> supervisor_;
    std::unique_ptr<BatteryController> battery_;
    std::unique_ptr<DeviceLock> lock_;
    std::atomic<bool> stopping_ = false;
};
