/*
 * Builds JSON values from the device's structs, with one builder for each shape, so that a
 * snapshot and an event describe the same thing alike: state() and the battery event both go
 * through battery(). eventData() picks a data() overload by the type the event holds, and text()
 * turns a finished value into the bytes to send. The builders keep no state of their own.
 */
#include "DeviceJson.h"

#include <sstream>

#include "DeviceClock.h"
#include "DeviceKind.h"

using nlohmann::json;

namespace DeviceJson {

json state(const DeviceState& state) {
    // Made an array from the start, so that no processes gives []; a default json would go out as
    // null.
    json processes = json::array();
    for (const auto& process : state.processes)
        processes.push_back({{"name", process.name}, {"pid", process.pid}, {"starts", process.starts}});
    const DeviceModel& held = state.screen;
    // A brace list becomes an object when each element is a pair that begins with a string, and an
    // array otherwise. A change to the shape of these braces can therefore change the JSON type
    // without a compile error.
    return {
        {"model", {{"name", held.name}, {"width", held.width}, {"height", held.height}, {"scale", held.scale}}},
        {"kind", DeviceKind::ofThisBuild()},
        {"orientation", orientationName(state.orientation)},
        {"foreground", state.foreground},
        {"processes", processes},
        {"clock", state.clock},
        {"clockMode", clockMode(state.clockRate)},
        {"clockRate", state.clockRate},
        {"wallClock", wallClock(state.wallClock)},
        {"battery", battery(state.battery)},
        {"batteryModel", batteryModel(state.batteryModel)},
        {"screen", state.screenSequence},
    };
}

json battery(const Device::Battery& battery) {
    // Only a simulated battery has numbers to report, so it leaves the switch for the return
    // below.
    switch (battery.source) {
    case Device::Battery::Source::none: return {{"none", true}};
    case Device::Battery::Source::host: return {{"host", true}};
    case Device::Battery::Source::simulated: break;
    }
    return {{"current", battery.current}, {"max", battery.maximum}, {"status", batteryStatusName(battery.status)}};
}

json batteryModel(const std::optional<BatteryModel>& model) { return model ? json(model->toJson()) : json(); }

// The two named rates are compared exactly; others are printed with the stream's default six
// significant digits, so 60 gives "60x" and 0.5 gives "0.5x". The text is for show: state() and
// the clock event send the number beside it.
std::string clockMode(double rate) {
    if (rate == DeviceClock::manualRate) return "manual";
    if (rate == 1) return "real";
    std::ostringstream text;
    text << rate << 'x';
    return text.str();
}

json wallClock(const WallClock& clock) { return {{"epoch", clock.epoch}, {"utcOffset", clock.utcOffset}}; }

json bar(const BarReport& bar) {
    json report = {{"process", bar.process}, {"pid", bar.pid}};
    // The key "bar" appears only here, as null; a shown bar has "reading", "drawCount" and "frame"
    // in its place.
    if (!bar.shown) {
        report["bar"] = nullptr;
        return report;
    }
    report["reading"] = bar.reading;
    report["drawCount"] = bar.drawCount;
    report["frame"] = {bar.x, bar.y, bar.width, bar.height};
    return report;
}

json bars(const std::vector<BarReport>& bars) {
    json list = json::array();
    for (const BarReport& report : bars) list.push_back(bar(report));
    return list;
}

json heldScreen(const HeldScreen& screen) {
    return {{"orientation", orientationName(screen.orientation)}, {"width", screen.width}, {"height", screen.height}};
}

json settingsReport(const SettingsReport& report) {
    // An error wins over the settings, so a report has one of the two keys, not both.
    if (report.error) return {{"error", *report.error}};
    return {{"settings", report.settings}};
}

json recordings(const std::vector<RecordingCatalogue::Recording>& recordings) {
    json list = json::array();
    for (const auto& recording : recordings) list.push_back({{"name", recording.name}, {"source", recording.source}});
    return list;
}

namespace {

json data(const ScreenEvent& event) { return {{"version", event.version}, {"process", event.process}}; }

json data(const ProcessEvent& event) {
    // The two forms differ in their last field: a start carries the count "starts", an end carries
    // event.end under the name "status".
    if (event.started)
        return {{"event", "started"}, {"name", event.name}, {"pid", event.pid}, {"starts", event.starts}};
    return {{"event", "ended"}, {"name", event.name}, {"pid", event.pid}, {"status", event.end}};
}

json data(const ForegroundEvent& event) { return {{"process", event.process}}; }

json data(const ClockEvent& event) {
    json fields = {{"clock", event.clock}};
    if (event.rate) {
        fields["rate"] = *event.rate;
        fields["clockMode"] = clockMode(*event.rate);
    }
    if (event.wallClock) fields["wallClock"] = wallClock(*event.wallClock);
    return fields;
}

json data(const BatteryEvent& event) { return battery(event.battery); }

json data(const BatteryModelEvent& event) { return batteryModel(event.model); }

json data(const BarEvent& event) { return bar(event.bar); }

json data(const DayEvent& event) { return {{"clock", event.clock}}; }

json data(const SettingsEvent& event) { return settingsReport(event.report); }

json data(const OrientationEvent& event) { return heldScreen(event.screen); }

json data(const LockEvent& event) { return {{"from", event.from}, {"until", event.until}}; }

// A null "recording" marks the stop. "stopped" can be null as well, when the event holds no name,
// so a reader must not take it for a string unchecked.
json data(const RecordingEvent& event) {
    if (event.recording) return {{"recording", *event.recording}};
    return {{"recording", nullptr}, {"stopped", event.stopped ? json(*event.stopped) : json()}, {"bytes", event.bytes}};
}

json data(const FlowEvent& event) {
    // Each phase sends only its own fields: the step's details sit in a nested object, while
    // "passed" and "seconds" of the whole flow come with the end, which is built after the switch.
    switch (event.phase) {
    case FlowEvent::Phase::started: return {{"flow", event.flow}, {"event", "started"}, {"steps", event.steps}};
    case FlowEvent::Phase::step: {
        const FlowEvent::Step& step = event.step;
        return {{"flow", event.flow},
                {"event", "step"},
                {"step",
                 {{"label", step.label},
                  {"outcome", step.outcome},
                  {"seconds", step.seconds},
                  {"detail", step.detail},
                  {"line", step.line},
                  {"depth", step.depth}}}};
    }
    case FlowEvent::Phase::ended: break;
    }
    return {{"flow", event.flow}, {"event", "ended"}, {"passed", event.passed}, {"seconds", event.seconds}};
}

json data(const LogEvent& event) { return {{"process", event.process}, {"pid", event.pid}, {"text", event.text}}; }

}  // namespace

json eventData(const DeviceEvent& event) {
    // The overloads must be declared above this line to be found, and each type the event can hold
    // needs one, or the visit does not compile.
    return std::visit([](const auto& payload) { return data(payload); }, event.data);
}

json logLine(const DeviceEvent& line) {
    json entry = eventData(line);
    // Adding a key needs an object, which a log event's data is; a payload that gives an array
    // would throw here.
    entry["sequence"] = line.sequence;
    return entry;
}

// The -1 keeps the text on one line and false leaves non-ASCII characters unescaped. The replace
// handler matters for log text and names that are not valid UTF-8: the default handler throws on
// them.
std::string text(const json& value) { return value.dump(-1, ' ', false, json::error_handler_t::replace); }

}  // namespace DeviceJson
