#pragma once
// Room sim/hostlink: what the screen server and the host programs share, and
// nothing else: the typed messages (this file), the channel they travel on,
// the shared frame a host draws into, and the descriptors that carry them.
// It uses the JSON library and Cairo; no other room of the simulator. A new
// message goes here, with its handling on both sides (sim/live, sim/apps).
//
// The messages between the screen server and a host process (the home screen,
// the Settings app), declared once for both sides. They travel on the host's
// MessageChannel, one JSON object a line, each with a "type" naming it:
//
//   server to host   configure (first, once), touch, clock, clockRate, date, sleep, powerSourcesChanged, views,
//                    rotate, playStep
//   host to server   frame, reply, open, sample, bar
//
// Every server message after configure is a request with an "id"; the host
// handles it, publishes the frame it changed (a frame message), and then sends
// a reply with the same id. So when a reply arrives, the server already knows
// the frame that the request led to.

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "FrameRect.h"
#include "TouchPhase.h"

namespace HostMessages {

// The screen and the device clock, as the host must set them up. The clock
// counts real seconds from clockStart (nanoseconds on the machine's steady
// clock, which every process shares) times clockRate, plus clockOffset; a
// manual clock stands at clockOffset until moved. The device's date is
// dateEpoch (the Unix time at device time 0) plus the clock, its local time
// utcOffset seconds east of UTC.
struct Configure {
    static constexpr const char* type = "configure";
    double width = 0, height = 0, scale = 1;
    bool manualClock = false;
    std::int64_t clockStart = 0;
    double clockOffset = 0;
    double clockRate = 1;
    double dateEpoch = 0;
    int utcOffset = 0;
};

// A finger on the screen, at a point in screen points.
struct Touch {
    static constexpr const char* type = "touch";
    std::uint64_t id = 0;
    TouchPhase phase = TouchPhase::began;
    double x = 0, y = 0;
};

// The device clock moved: its offset is now `offset` seconds. The host fires
// the timers that fell due on the way, in order.
struct Clock {
    static constexpr const char* type = "clock";
    std::uint64_t id = 0;
    double offset = 0;
};

// The device clock runs at a new rate: from now on it counts as configured,
// from `start` with `offset` at `rate` (0: it stands at `offset` until moved).
// The host fires the timers that fell due, in order.
struct ClockRate {
    static constexpr const char* type = "clockRate";
    std::uint64_t id = 0;
    std::int64_t start = 0;
    double offset = 0;
    double rate = 1;
};

// The device's time of day was set: its date is now `dateEpoch` (the Unix
// time at device time 0) plus the clock, its local time `utcOffset` seconds
// east of UTC. The host's status bars show the new time at once.
struct Date {
    static constexpr const char* type = "date";
    std::uint64_t id = 0;
    double dateEpoch = 0;
    int utcOffset = 0;
};

// The device slept: its clock's offset is now `offset` seconds, and no timer
// fired on the way. On waking the host fires each timer that fell due once, a
// repeating one then keeping its own schedule (NSRunLoop::sleepFor).
struct Sleep {
    static constexpr const char* type = "sleep";
    std::uint64_t id = 0;
    double offset = 0;
};

// The device's batteries changed.
struct PowerSourcesChanged {
    static constexpr const char* type = "powerSourcesChanged";
    std::uint64_t id = 0;
};

// The screen turned: it is now `width` x `height` points, at the same scale.
// The host maps its shared frame at the new size (the same bytes: a frame's
// rows are exactly four bytes a pixel), sizes its window to the screen and
// lays it out, and publishes the whole new picture before its reply.
struct Rotate {
    static constexpr const char* type = "rotate";
    std::uint64_t id = 0;
    double width = 0, height = 0;
};

// Asks for the window's view tree.
struct Views {
    static constexpr const char* type = "views";
    std::uint64_t id = 0;
};

// A step of a user in the Settings app, as the steps' grammar has it (a
// word and its arguments: "choose", ["vertPos", "Bottom"]). The Settings app
// plays it through its own hit-testing and touches, as the settings verb
// does, and replies with {"action": the button row's action it tapped or "",
// "warnings": [...]}, or {"error": why} for a step it could not play. Other
// hosts reply with an error.
struct PlayStep {
    static constexpr const char* type = "playStep";
    std::uint64_t id = 0;
    std::string word;
    std::vector<std::string> arguments;
};

// The shared frame holds a new picture of the window: the frame's sequence
// number once it was published, and the rectangles repainted since the
// picture before (the whole frame for the first). On the wire a rectangle is
// [x, y, width, height].
struct Frame {
    static constexpr const char* type = "frame";
    std::uint32_t sequence = 0;
    std::vector<FrameRect> rects;
};

// The answer to request `id`: a result (JSON, may be null), or an error text.
struct Reply {
    static constexpr const char* type = "reply";
    std::uint64_t id = 0;
    nlohmann::json result;
    std::string error;
};

// Asks the device to bring an application to the front, starting it if needed.
struct Open {
    static constexpr const char* type = "open";
    std::string application;
};

// The level bar's sampling timer ran at device time `time`, as the host's
// clock read it then, and left the bar's last reading at `reading` (the new
// reading when it took it, the one before when it dropped it). Sent at the end
// of the run-loop turn it ran in, one for each run, in order, before the
// turn's bar message.
struct Sample {
    static constexpr const char* type = "sample";
    double time = 0;
    double reading = 0;
};

// The level bar in the window changed: its last reading, how often it was
// drawn, and its frame in screen points, at device time `time` (the end of
// the run-loop turn that changed it, on the host's clock). Sent after a turn
// that changed any of them (and once at start); `shown` is false while the
// window has no bar.
struct Bar {
    static constexpr const char* type = "bar";
    bool shown = false;
    double reading = 0;
    std::uint64_t drawCount = 0;
    double x = 0, y = 0, width = 0, height = 0;
    double time = 0;

    bool operator==(const Bar&) const = default;
};

using ToHost = std::variant<Configure, Touch, Clock, ClockRate, Date, Sleep, PowerSourcesChanged, Views, Rotate, PlayStep>;
using ToServer = std::variant<Frame, Reply, Open, Sample, Bar>;

nlohmann::json encode(const ToHost& message);
nlohmann::json encode(const ToServer& message);
// Nothing when the object is no message of that direction, or lacks a field
// of the right type.
std::optional<ToHost> decodeToHost(const nlohmann::json& message);
std::optional<ToServer> decodeToServer(const nlohmann::json& message);

}  // namespace HostMessages
