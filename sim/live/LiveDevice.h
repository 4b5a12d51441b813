#pragma once
// Room sim/live: the running device, with no network in it: the processes and
// their supervisor, the host connections, the screen server, the clock and
// the events (this file is the room's front: what the device can be asked).
// It uses sim/hostlink and sim/device, and the platform's stand-ins; never
// sim/apps (it meets the hosts only through messages and shared frames) nor
// sim/web. Its failures are LiveFailure, in the device's own terms.

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>
#include <string>

#include "BatteryChange.h"
#include "BatteryModelChange.h"
#include "BatteryRunner.h"
#include "Device.h"
#include "DayRecorder.h"
#include "DeviceClock.h"
#include "DeviceEvents.h"
#include "DeviceLock.h"
#include "DeviceModel.h"
#include "HostConnection.h"
#include "HostRegistry.h"
#include "LiveFailure.h"
#include "Orientation.h"
#include "ProcessSupervisor.h"
#include "ScreenServer.h"
#include "ScreenUpdate.h"
#include "SettingsWatcher.h"
#include "TouchPhase.h"
#include "WallClock.h"
#include "WorkQueue.h"

// A simulated device brought to life: its processes run (the home screen at
// once, the Settings app when opened), its clock runs, and its screen can be
// seen and touched. Whoever serves the device (the web side) goes through
// these operations and watches events(). Failures throw LiveFailure.
class LiveDevice : private ProcessSupervisor::Observer, private HostConnection::Delegate {
public:
    // The furthest one request may move the clock: a week, some two thousand
    // firings of a five-minute timer.
    static constexpr double longestClockMove = 7 * 24 * 3600;

    // Opens the device (DeviceError when the folder holds none, or a device
    // made before it had its own killall), runs the battery model the device
    // keeps (BatteryModelFile) and starts the home screen (LiveFailure
    // cannotStart when it cannot). The clock runs at `clockRate` device seconds
    // a real second, or stands still until moved (DeviceClock::manualRate).
    // The host programs are found in `programFolder`; the log lines are also
    // written to `logEcho` unless it is null. The device's time of day is
    // `wallClock` when given (a flow's, fixed so that its pictures never depend
    // on when it runs); else a replay's own, or this machine's from now.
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
    // The device's clock, for watchers that note when something happened.
    const DeviceClock& clock() const { return clock_; }

    // {model {name, width, height, scale} (the screen as held now), orientation, foreground, processes [{name, pid, starts}]
    //  (every program started so far, pid 0 while it does not run),
    //  clock, clockMode ("manual", "real", "60x"), clockRate, wallClock {epoch,
    //  utcOffset} (the Unix time at device time 0, and local time's offset), battery,
    //  batteryModel (null when none), screen}
    nlohmann::json state() const;
    nlohmann::json touch(TouchPhase phase, double x, double y);
    // The home button: the home screen comes to the front.
    void home();
    // Starts the application (one of Device::hostPrograms) if it does not run
    // and brings it to the front.
    void open(const std::string& application);
    // The application in front.
    std::string foreground() const;
    // Moves the clock forward, through the battery model's changes: every
    // timer on the way reads the battery as it stands at its time.
    double advanceClock(double seconds);
    // Locks the device for `seconds` of device time and wakes it (DeviceLock::lock).
    DeviceLock::Span lock(double seconds);
    // Runs the clock at `rate` device seconds a real second from now on, 0:
    // manual (LiveFailure clockMoveOutOfRange beyond 0 to DeviceClock::fastestRate);
    // posts a "clock" event {clock, rate}.
    void setClockRate(double rate);

    // Changes the battery as `quorvel-sim battery` does, then tells the hosts.
    // The battery model that ran ends.
    void changeBattery(const BatteryChange& change);
    // Runs a battery model from now on, starting from the battery as it
    // stands, as `quorvel-sim battery --discharge|--charge|--hold|--replay`
    // sets one; the files follow the clock, each change posted as a "battery"
    // event. LiveFailure batteryRefused for a model that cannot be (a rate out
    // of range, a recording that cannot be read, naming its line; no simulated
    // battery to run).
    void runBatteryModel(const BatteryModelChange& change);
    // The model that runs, in its JSON form with its start (BatteryModel::toJson); null when none.
    nlohmann::json batteryModel() const;
    // {"current", "max", "status"}, {"none": true} or {"host": true}.
    nlohmann::json battery() const;
    // The recordings a replay may play, by name: the examples that come with
    // the build ("working-day.dat"), then this machine's UPower histories
    // ("host/history-charge-….dat"): [{"name", "source": "example"|"host"}].
    nlohmann::json recordings() const;
    // The file of an offered recording (LiveFailure batteryRefused for a name
    // not offered): a client names a recording, never a path.
    static std::filesystem::path recordingNamed(const std::string& name);

    // The chart of the last `dayChartSpan` seconds of device time: the true
    // charge, each bar's samples and repaints (DayChart), as SVG. A "day"
    // event {clock} tells when it changed: a bar repainted or came or went,
    // the battery model changed, the clock was moved or its rate changed.
    static constexpr double dayChartSpan = 24 * 3600;
    std::string dayChartSvg() const;
    // The record of the last `seconds` of device time (at most DayRecorder::kept), up to now.
    DayRecord day(double seconds) const;
    // The settings file as JSON; null when there is none.
    nlohmann::json settings() const;
    // {"settings": as settings()} or, when the file cannot be read, {"error": why}:
    // what a "settings" event carries whenever the file changed.
    nlohmann::json settingsReport() const;
    nlohmann::json views(const std::string& process);
    // Plays a step of a user in the Settings app (a word and its arguments,
    // as the steps' grammar has them) in the Settings app that runs, through
    // its own hit-testing and touches: {"action", "warnings"}, or {"error":
    // why} when the app could not play it (see HostMessages::PlayStep).
    // LiveFailure noSuchProcess when the Settings app does not run.
    nlohmann::json playSettingsStep(const std::string& word, const std::vector<std::string>& arguments);

    // The screen for its watchers. Each is cheap, thread-safe and never waits
    // for a host. The sequence moves on with every new picture shown (also
    // when the application in front changes); a "screen" event tells of it.
    std::uint64_t screenSequence() const;
    // What changed since the picture of sequence `since`: the rectangles the
    // host in front repainted since, out of its shared frame (all of the
    // screen for 0, for one too old, or when the application in front changed
    // since); no tiles when nothing did. See ScreenServer::update.
    ScreenUpdate screenUpdate(std::uint64_t since) const;
    // The whole picture, for those who encode it.
    ScreenPicture screenPicture() const;
    // The level bar in each running process, as its host last reported it
    // (a "bar" event tells of each change).
    nlohmann::json bars() const;

    // Turns the screen to `to` (the other way when none is given): every
    // host's window and status bar take the new size and are laid out and
    // drawn anew, watchers get the whole new screen, touches fall in the new
    // bounds, and processes started later start turned. Posts an
    // "orientation" event when it turned. {orientation, width, height}.
    // LiveFailure hostNotAnswering when a host did not turn with the screen
    // (the screen turned all the same).
    nlohmann::json rotate(std::optional<Orientation> to);

    // Ends every process and starts no other.
    void stop();

private:
    ProcessSupervisor::Launch willStart(const std::string& name) override;
    void didStart(const std::string& name, pid_t pid, unsigned starts) override;
    void didNotStart(const std::string& name, const std::string& error) override;
    void didEnd(const std::string& name, pid_t pid, int status,
                std::optional<std::chrono::milliseconds> restartIn) override;

    void hostFrameChanged(HostConnection& host) override;
    void hostAskedToOpen(HostConnection& host, const std::string& application) override;
    void hostWrote(HostConnection& host, const std::string& line) override;
    void hostBarChanged(HostConnection& host, const HostMessages::Bar& bar) override;

    // The host's window goes, and its connection is closed.
    void disconnect(const std::string& name);
    // "manual", "real" or the rate with an x ("60x").
    std::string clockMode() const;
    // The battery model as it stands now, kept in the device folder for its next run.
    void keepBatteryModel();
    // {orientation, width, height}: how the screen is held.
    nlohmann::json orientationJson() const;
    // The day's record follows the battery from now: its model, or a fixed
    // charge held; posts a "batteryModel" event (the model, as batteryModel())
    // and a "day" event.
    void recordBattery();
    void postDay();
    struct Recording {
        std::string name, source;
        std::filesystem::path file;
    };
    static std::vector<Recording> offeredRecordings();

    Device device_;
    const DeviceModel model_;
    WallClock wallClock_;  // the time of day, set once as the device starts
    DeviceClock clock_;
    DeviceEvents events_;
    // Each running host's level bar, by process, in start order; told by the
    // host connections' threads.
    mutable std::mutex barsMutex_;
    std::vector<std::pair<std::string, nlohmann::json>> bars_;
    // Made before the first host starts, as its wall clock is known.
    std::unique_ptr<DayRecorder> day_;
    // Starts the applications that hosts ask for, off the threads that read
    // the hosts' messages. Stopped with the device, and kept until every
    // connection is closed, as their threads may still ask.
    WorkQueue opening_;
    // Ended from the last: the supervisor first, whose processes' ends reach the
    // screen and the registry; then the registry's connections, whose threads
    // may still tell the screen of a frame; then the screen.
    std::unique_ptr<ScreenServer> screen_;
    std::unique_ptr<HostRegistry> hosts_;
    std::unique_ptr<ProcessSupervisor> supervisor_;
    std::unique_ptr<SettingsWatcher> settingsWatcher_;
    // Stopped first: it talks to the hosts.
    std::unique_ptr<BatteryRunner> battery_;
    std::unique_ptr<DeviceLock> lock_;
    std::atomic<bool> stopping_ = false;
    std::mutex turning_;  // one turn at a time
    std::atomic<Orientation> orientation_ = Orientation::portrait;
};
