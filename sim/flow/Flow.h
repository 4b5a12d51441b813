#pragma once
// Room sim/flow: flows, the device scripted, checked and recorded from a
// file: the flow as read (this file), its reader (FlowFile), the device a flow
// starts on (FlowDevice), the runner (FlowRunner) and what it leaves behind
// (the JUnit report, screenshots, goldens). It uses sim/live (through
// FlowDevice alone), sim/record for its recordings, sim/steps for the
// Settings app's steps, sim/device and
// sim/hostlink; the cli and web rooms run flows through it.

#include <nlohmann/json.hpp>

#include <array>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "BatteryChange.h"
#include "Orientation.h"
#include "SettingsStep.h"

// Where something stands in a flow file: lines and columns count from 1.
struct FlowPlace {
    std::filesystem::path file;
    int line = 0, column = 0;

    // "flows/bar.yaml:12:5"
    std::string text() const;
};

struct Flow;
struct FlowStep;

// What each command of a flow does, as read and checked.
namespace FlowCommands {

// A finger on the view of the app in front whose text is `text`, the
// `index`-th of those on screen (from 0, in the order the view tree holds them).
struct TapOnText {
    std::string text;
    std::size_t index = 0;
};
// A finger at a point, in screen points.
struct TapOnPoint {
    double x = 0, y = 0;
};
// A finger pressed at `from`, moved to `to` in `steps` moves, and lifted.
struct Drag {
    std::array<double, 2> from{}, to{};
    int steps = 10;
};
struct Home {};
struct Rotate {
    Orientation to = Orientation::landscape;
};
// A step of the Settings app's own (`tapOn: {id}` is one too: `tap ID`).
struct Settings {
    SettingsStep step;
};
struct Respring {};
// The battery, changed as POST /api/battery changes it.
struct Battery {
    BatteryChange change;
};
// {advance: SECONDS} or {rate: manual | real | Nx}
struct Clock {
    std::optional<double> advance, rate;
};
// Settings written ({KEY: VALUE}, each value of the type the file keeps it
// as) or one deleted, in the settings file of the running device.
struct Defaults {
    std::vector<std::pair<std::string, nlohmann::json>> write;
    std::optional<std::string> remove;
};
struct Lock {
    double seconds = 0;
};
// A view of the app in front shows `text` on screen (or, with `visible`
// false, none does).
struct AssertVisible {
    std::string text;
    bool visible = true;
};
struct AssertForeground {
    std::string process;
};
// Each key holds the value; a null value: the key is absent.
struct AssertSetting {
    std::vector<std::pair<std::string, nlohmann::json>> expected;
};
// The level bar in a process's status bar, as its host reports it.
struct AssertBar {
    std::string process = "SpringBoard";
    std::optional<double> reading;
    double tolerance = 0.0005;
    std::optional<unsigned long long> drawn;
    std::optional<std::array<double, 4>> frame;
    std::optional<bool> shown;
};
// The screen, or a part of it, against goldens/NAME.png beside the flow.
struct AssertScreenshot {
    std::string name;
    enum class Region { statusBar, screen, rect } region = Region::screen;
    std::array<double, 4> rect{};  // points, for Region::rect
    unsigned long long maxDifferentPixels = 0;
};
struct RunFlow {
    std::shared_ptr<const Flow> flow;
};
struct Repeat {
    unsigned times = 1;
    std::vector<FlowStep> steps;
};
struct TakeScreenshot {
    std::string name;
};
struct StartRecording {
    std::string name;
};
struct StopRecording {};

using Command = std::variant<TapOnText, TapOnPoint, Drag, Home, Rotate, Settings, Respring, Battery, Clock, Defaults,
                             Lock, AssertVisible, AssertForeground, AssertSetting, AssertBar, AssertScreenshot,
                             RunFlow, Repeat, TakeScreenshot, StartRecording, StopRecording>;

}  // namespace FlowCommands

// One step of a flow: its command, where it is written and how.
struct FlowStep {
    FlowPlace place;
    std::string text;  // as written, on one line: "tapOn: Settings"
    // How long a check is retried until it holds, and a tap waits for its
    // view, in real seconds.
    double timeout = 5;
    FlowCommands::Command command;

    // Whether the step is a check, retried until it holds.
    bool isCheck() const;
};

// The fresh device a flow starts on; each part unset stays as a new device has it.
struct FlowDeviceSetup {
    std::string model = "small";
    std::vector<std::pair<std::string, nlohmann::json>> defaults;
    // The battery it starts with, as the flow's battery step takes it; a
    // battery that follows the clock starts at device time 0.
    std::optional<BatteryChange> battery;
    double clockRate = 0;  // device seconds a real second; 0 manual
    // The device's time of day at start: the Unix time shown, and the offset
    // of its local time from UTC. Fixed, so that pictures never depend on when
    // a flow runs: unless the flow says, a replayed recording's own times (in
    // UTC, as recordings keep them), else 2026-06-01 09:41 UTC.
    std::optional<double> startTime;
    int utcOffset = 0;

    static constexpr double defaultStartTime = 1780306860;  // 2026-06-01T09:41:00Z
};

// A flow file, read and checked, with every flow it runs.
struct Flow {
    std::filesystem::path file;
    std::string name;  // its name: line, or the file's name without .yaml
    FlowDeviceSetup device;
    bool hasDevice = false;  // whether the file has a device block
    std::vector<FlowStep> steps;
};
