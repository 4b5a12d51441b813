#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

#include "BarRegistry.h"
#include "BatteryModel.h"
#include "Device.h"
#include "DeviceEvent.h"
#include "DeviceState.h"
#include "Orientation.h"
#include "RecordingCatalogue.h"
#include "SettingsReporter.h"

// The live device's state and events as JSON, as the API, the event stream
// and the page's stream send them: the one place that writes the device's
// wire forms.
namespace DeviceJson {

// {model {name, width, height, scale} (the screen as held), orientation,
//  foreground, processes [{name, pid, starts}], clock, clockMode, clockRate,
//  wallClock, battery, batteryModel (null when none), screen}
nlohmann::json state(const DeviceState& state);
// {"current", "max", "status"}, {"none": true} or {"host": true}.
nlohmann::json battery(const Device::Battery& battery);
// The model's own form (BatteryModel::toJson); null when none.
nlohmann::json batteryModel(const std::optional<BatteryModel>& model);
// "manual", "real" or the rate with an x ("60x").
std::string clockMode(double rate);
// {epoch, utcOffset}: the Unix time at device time 0, and local time's seconds east of UTC.
nlohmann::json wallClock(const WallClock& clock);
// {process, pid, reading, drawCount, frame [x, y, width, height]}, or
// {process, pid, bar: null} while the process has no bar.
nlohmann::json bar(const BarReport& bar);
nlohmann::json bars(const std::vector<BarReport>& bars);
// {orientation, width, height}
nlohmann::json heldScreen(const HeldScreen& screen);
// {"settings": the file as JSON, or null} or {"error": why it cannot be read}.
nlohmann::json settingsReport(const SettingsReport& report);
// [{"name", "source": "example"|"host"}]
nlohmann::json recordings(const std::vector<RecordingCatalogue::Recording>& recordings);

// What an event carries, by kind (see DeviceEvent.h):
//   screen       {version, process}
//   process      {event: "started", name, pid, starts} or {event: "ended", name, pid, status}
//   foreground   {process}
//   clock        {clock}, with {rate, clockMode} when the rate changed, with
//                {wallClock} when the time of day was set
//   battery      as battery()
//   batteryModel as batteryModel()
//   bar          as bar()
//   day          {clock}
//   settings     as settingsReport()
//   orientation  as heldScreen()
//   lock         {from, until}
//   recording    {recording: NAME} as one starts, {recording: null, stopped: NAME, bytes} as it stops
//   flow         {flow: NAME, event: "started", steps}, {flow, event: "step", step: {label,
//                outcome, seconds, detail, line, depth}} or {flow, event: "ended", passed, seconds}
//   log          {process, pid, text}
nlohmann::json eventData(const DeviceEvent& event);
// A log line as the API and the page's first message list it: its data with its "sequence".
nlohmann::json logLine(const DeviceEvent& line);
// The text of a JSON value on the wire: UTF-8, with bytes that are not replaced.
std::string text(const nlohmann::json& value);

}  // namespace DeviceJson
