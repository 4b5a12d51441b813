#pragma once
#include <cairo.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "BarRegistry.h"
#include "BatteryChange.h"
#include "Flow.h"
#include "SettingsStep.h"
#include "TouchPhase.h"

class LiveDevice;
class ScreenRecorder;

// The live device as a flow drives it: every call a flow makes on the device
// goes through here, so the live device's interface is used in this one
// place. It starts the device from a flow's device block, on a fresh folder of
// its own or on the user's, and ends every process it started when it goes;
// or it drives a device that runs already (the page's), as it stands.
// Failures of the device are std::runtime_error (LiveFailure, DeviceError,
// RecordingError) with the device's own message.
class FlowDevice {
public:
    // A fresh device in a temporary folder, removed when the device goes.
    static std::unique_ptr<FlowDevice> fresh(const FlowDeviceSetup& setup, std::FILE* log);
    // The device in `folder` (the user's), set up as the flow says.
    static std::unique_ptr<FlowDevice> inFolder(const std::filesystem::path& folder, const FlowDeviceSetup& setup,
                                                std::FILE* log);
    // The device that runs, in `folder`, as it stands: no device block applies to it.
    static std::unique_ptr<FlowDevice> running(LiveDevice& device, const std::filesystem::path& folder);
    // Ends every process the device started, then removes a fresh folder.
    ~FlowDevice();
    FlowDevice(const FlowDevice&) = delete;
    FlowDevice& operator=(const FlowDevice&) = delete;

    const std::filesystem::path& folder() const { return folder_; }

    // The screen as the device is held now: its size in points and its scale.
    struct Screen {
        double width = 0, height = 0, scale = 1;
    };
    Screen screen() const;
    // The picture on the screen (premultiplied ARGB32 at the screen's
    // pixels; null before the first) and whose it is: the application in
    // front once it has drawn, until then the one shown before.
    struct Picture {
        std::shared_ptr<cairo_surface_t> image;
        std::string process;
    };
    Picture picture() const;
    // The application in front, and the view tree of a running one (as
    // /api/views gives it: frames in screen points, texts, draw counts).
    std::string foreground() const;
    nlohmann::json views(const std::string& process) const;
    // How often each program was started so far, by name.
    unsigned starts(const std::string& program) const;
    // The level bar in each running process, as its host reported it last.
    std::vector<BarReport> bars() const;
    // The settings file as JSON; null when there is none.
    nlohmann::json settings() const;

    // A touch phase at a point in screen points; the host's answer.
    nlohmann::json touch(TouchPhase phase, double x, double y);
    void home();
    void rotate(Orientation to);
    // Plays a Settings app step in the Settings app that runs: its result
    // {"action", "warnings"}, or {"error": why} when it could not be played.
    nlohmann::json playSettingsStep(const SettingsStep& step);
    // Ends the home screen as a respring's "killall -9 SpringBoard" does; the
    // device starts it again.
    void endHomeScreen();
    // The file of a recording the live device offers for a replay, by name
    // (RecordingCatalogue); runtime_error for a name not offered.
    static std::filesystem::path offeredRecording(const std::string& name);

    // Changes the battery as POST /api/battery does.
    void changeBattery(const BatteryChange& change);
    void advanceClock(double seconds);
    void setClockRate(double rate);
    // Writes settings into the settings file (making it), or deletes one, as
    // `quorvel-sim defaults` does: the running device sees the file change.
    void writeSettings(const std::vector<std::pair<std::string, nlohmann::json>>& settings);
    void deleteSetting(const std::string& key);
    // The device sleeps for `seconds` of device time, and wakes.
    void lock(double seconds);
    // The screen recorded into `folder`/NAME.webm, a picture at the start,
    // after each step (stepEnded) and at the stop, each held for the device
    // time it was shown: the same steps on a manual clock give the same file.
    void startRecording(const std::string& name, const std::filesystem::path& folder);
    // A step ended: a recording that runs takes the screen as it stands.
    void stepEnded();
    // Ends the recording; its file.
    std::filesystem::path stopRecording();

    // The number of the latest event on the device; 0 before any.
    std::uint64_t lastEvent() const;
    // Waits until an event after `sequence` comes, or the time is up; the
    // number of the latest event then.
    std::uint64_t waitForEvent(std::uint64_t sequence, std::chrono::milliseconds longest);

private:
    FlowDevice(std::unique_ptr<LiveDevice> owned, LiveDevice& live, std::filesystem::path folder, bool removeFolder);
    // Starts the device in `folder` as the setup says.
    static std::unique_ptr<LiveDevice> start(const std::filesystem::path& folder, const FlowDeviceSetup& setup,
                                             std::FILE* log);

    std::unique_ptr<LiveDevice> owned_;  // null for a device that ran already
    LiveDevice& live_;
    // The flow's own recordings; ended before the device.
    std::unique_ptr<ScreenRecorder> recorder_;
    std::filesystem::path folder_;
    bool removeFolder_;
    std::uint64_t listener_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable eventCame_;
    std::uint64_t lastEvent_ = 0;
};
