#pragma once
#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ApiRequest.h"
#include "Device.h"
#include "DeviceClock.h"
#include "DeviceEvents.h"
#include "DeviceModel.h"
#include "HostMessages.h"
#include "ProcessSupervisor.h"
#include "ScreenServer.h"
#include "SettingsWatcher.h"

// A simulated device brought to life: its processes run (the home screen at
// once, the Settings app when opened), its clock runs, and its screen can be
// seen and touched. This is what `quorvel-sim run` serves over HTTP; every
// request of the page goes through one of its operations. Failures throw
// ApiError with the status and message the page gets.
class LiveDevice : private ProcessSupervisor::Observer {
public:
    static constexpr const char* homeScreen = Device::homeScreen;
    static constexpr const char* settingsApp = Device::settingsApp;
    // The furthest one request may move the clock: a week, some two thousand
    // firings of a five-minute timer.
    static constexpr double longestClockMove = 7 * 24 * 3600;

    // Opens the device (DeviceError when the folder holds none, or a device
    // made before it had its own killall) and starts the home screen. The host
    // programs are found in `programs`; the log lines are also written to
    // `logEcho` unless it is null.
    LiveDevice(const std::filesystem::path& folder, DeviceModel model, bool manualClock,
               const std::filesystem::path& programs, std::FILE* logEcho = nullptr);
    // Ends every process it started.
    ~LiveDevice();
    LiveDevice(const LiveDevice&) = delete;
    LiveDevice& operator=(const LiveDevice&) = delete;

    const DeviceModel& model() const { return model_; }
    DeviceEvents& events() { return events_; }
    ScreenServer& screen() { return *screen_; }

    // {model {name, width, height, scale}, foreground, processes [{name, pid, starts}]
    //  (every program started so far, pid 0 while it does not run), clock,
    //  clockMode, battery, screen}
    nlohmann::json state() const;
    nlohmann::json touch(TouchPhase phase, double x, double y);
    // The home button: the home screen comes to the front.
    void home();
    // Starts the application if it does not run and brings it to the front.
    void open(const std::string& application);
    double advanceClock(double seconds);

    // Changes the battery as `quorvel-sim battery` does, then tells the hosts.
    void changeBattery(const ApiRequest::BatteryChange& change);
    // {"current", "max", "status"}, {"none": true} or {"host": true}.
    nlohmann::json battery() const;
    // The settings file as JSON; null when there is none.
    nlohmann::json settings() const;
    // {"settings": as settings()} or, when the file cannot be read, {"error": why}:
    // what a "settings" event carries whenever the file changed.
    nlohmann::json settingsReport() const;
    nlohmann::json views(const std::string& process);

    // The screen for its watchers. Each is cheap, thread-safe and never waits
    // for a host. The sequence moves on with every new picture shown (also
    // when the application in front changes); a "screen" event tells of it.
    std::uint64_t screenSequence() const;
    // What changed since the picture of sequence `since` (all of the screen for
    // 0 or for one too old); no tiles when nothing did.
    ScreenUpdate screenUpdate(std::uint64_t since) const;
    // The whole picture, for those who encode it.
    ScreenPicture screenPicture() const;
    // The level bar in each running process, as its host last reported it
    // (a "bar" event tells of each change).
    nlohmann::json bars() const;

    // Ends every process and starts no other.
    void stop();

private:
    ProcessSupervisor::Launch willStart(const std::string& name) override;
    void didStart(const std::string& name, pid_t pid, unsigned starts) override;
    void didNotStart(const std::string& name, const std::string& error) override;
    void didEnd(const std::string& name, pid_t pid, int status) override;

    Device device_;
    const DeviceModel model_;
    DeviceClock clock_;
    DeviceEvents events_;
    std::unique_ptr<ScreenServer> screen_;
    std::unique_ptr<ProcessSupervisor> supervisor_;
    std::unique_ptr<SettingsWatcher> settingsWatcher_;
    std::atomic<bool> stopping_ = false;
};
