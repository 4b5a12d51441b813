#pragma once
#include <sys/types.h>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "BarRegistry.h"
#include "BatteryModel.h"
#include "Device.h"
#include "Orientation.h"
#include "SettingsReporter.h"
#include "WallClock.h"

// What the live device tells its watchers, declared once: the kinds of event,
// each with the name the event stream and the page's stream give it (one
// table), and what each carries. The web room writes each as JSON
// (DeviceJson); the page handles each kind by its name (app.js's
// eventHandlers), and a test holds the page to this table.
//
// A new kind: its value and its name here, its struct in EventData, its JSON
// in DeviceJson, and its handler in the page.
enum class EventKind {
    screen,
    process,
    foreground,
    clock,
    battery,
    batteryModel,
    bar,
    day,
    settings,
    orientation,
    lock,
    recording,
    flow,
    log
};

inline constexpr std::pair<EventKind, std::string_view> eventKindNames[] = {
    {EventKind::screen, "screen"},              // a new picture on the screen
    {EventKind::process, "process"},            // a process started or ended
    {EventKind::foreground, "foreground"},      // another application in front
    {EventKind::clock, "clock"},                // the clock moved, or its rate or time of day changed
    {EventKind::battery, "battery"},            // the battery changed
    {EventKind::batteryModel, "batteryModel"},  // the battery follows another model, or none
    {EventKind::bar, "bar"},                    // a process's level bar changed
    {EventKind::day, "day"},                    // the day's chart changed
    {EventKind::settings, "settings"},          // the settings file changed
    {EventKind::orientation, "orientation"},    // the screen turned
    {EventKind::lock, "lock"},                  // the device slept and woke
    {EventKind::recording, "recording"},        // a screen recording started or stopped
    {EventKind::flow, "flow"},                  // a flow run on the device started, took a step or ended
    {EventKind::log, "log"},                    // a process wrote a line
};

std::string_view eventKindName(EventKind kind);

// The screen shows a new picture: its sequence, and whose it is.
struct ScreenEvent {
    static constexpr EventKind kind = EventKind::screen;
    std::uint64_t version = 0;
    std::string process;
};

// A process started (its pid and how often it was started) or ended (how).
struct ProcessEvent {
    static constexpr EventKind kind = EventKind::process;
    bool started = true;
    std::string name;
    pid_t pid = 0;
    unsigned starts = 0;  // started
    std::string end;      // ended: "exited with status 0", "was ended by signal 9 (Killed)"
};

struct ForegroundEvent {
    static constexpr EventKind kind = EventKind::foreground;
    std::string process;
};

// The clock's reading after a move, after its rate changed (then `rate`), or
// after its time of day was set (then `wallClock`).
struct ClockEvent {
    static constexpr EventKind kind = EventKind::clock;
    double clock = 0;
    std::optional<double> rate;
    std::optional<WallClock> wallClock;
};

struct BatteryEvent {
    static constexpr EventKind kind = EventKind::battery;
    Device::Battery battery;
};

// The model the battery follows from now; none for a battery that stays as it is.
struct BatteryModelEvent {
    static constexpr EventKind kind = EventKind::batteryModel;
    std::optional<BatteryModel> model;
};

struct BarEvent {
    static constexpr EventKind kind = EventKind::bar;
    BarReport bar;
};

// The day's chart changed, at the clock's reading then.
struct DayEvent {
    static constexpr EventKind kind = EventKind::day;
    double clock = 0;
};

struct SettingsEvent {
    static constexpr EventKind kind = EventKind::settings;
    SettingsReport report;
};

struct OrientationEvent {
    static constexpr EventKind kind = EventKind::orientation;
    HeldScreen screen;
};

// The device was locked from device time `from` and woke at `until`.
struct LockEvent {
    static constexpr EventKind kind = EventKind::lock;
    double from = 0, until = 0;
};

// A screen recording started (`recording`: its name) or stopped (`stopped`:
// its name, `bytes`: the file's size, 0 when it failed).
struct RecordingEvent {
    static constexpr EventKind kind = EventKind::recording;
    std::optional<std::string> recording;
    std::optional<std::string> stopped;
    std::uint64_t bytes = 0;
};

// A flow run on the device as it stands: it started (`steps`: how many
// steps it holds), took a step (`step`), or ended (`passed`, `seconds`).
struct FlowEvent {
    static constexpr EventKind kind = EventKind::flow;
    enum class Phase { started, step, ended };
    struct Step {
        std::string label;
        std::string outcome;  // "passed", "failed" or "entered" (a step that holds steps)
        double seconds = 0;
        std::string detail;   // why it failed, or what it saw
        int line = 0;         // its line in the flow file; 0 when it has none
        int depth = 0;        // how deep among the steps of runFlow and repeat
    };
    std::string flow;  // its name
    Phase phase = Phase::started;
    std::size_t steps = 0;
    Step step;
    bool passed = false;
    double seconds = 0;
};

// A line a process wrote (or the simulator wrote about it).
struct LogEvent {
    static constexpr EventKind kind = EventKind::log;
    std::string process;
    pid_t pid = 0;
    std::string text;
};

using EventData = std::variant<ScreenEvent, ProcessEvent, ForegroundEvent, ClockEvent, BatteryEvent, BatteryModelEvent,
                               BarEvent, DayEvent, SettingsEvent, OrientationEvent, LockEvent, RecordingEvent,
                               FlowEvent, LogEvent>;

// Each kind has its name, in the enum's order, and its struct: a kind added
// in one place and not the others does not compile.
constexpr bool eventKindsDeclaredAlike() {
    for (std::size_t i = 0; i < std::size(eventKindNames); ++i)
        if (eventKindNames[i].first != EventKind(i)) return false;
    return std::size(eventKindNames) == std::variant_size_v<EventData>;
}
static_assert(eventKindsDeclaredAlike());

// One event, numbered in the order the device posted it.
struct DeviceEvent {
    std::uint64_t sequence = 0;
    EventData data;

    EventKind kind() const {
        return std::visit([](const auto& event) { return event.kind; }, data);
    }
};
