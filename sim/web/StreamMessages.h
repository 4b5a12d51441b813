#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "ApiRequest.h"
#include "BarRegistry.h"
#include "DeviceEvent.h"
#include "DeviceState.h"
#include "SettingsReporter.h"

// The page's stream (/api/stream), declared once: the messages each way.
//
// From the page, JSON text:
//   {"type": "touch", "id": N, "phase": P, "x": X, "y": Y}   a touch, as POST /api/touch takes it
//   {"type": "home", "id": N}                                 the home button
//   {"type": "drawn", "sequence": S}                          the page drew the screen update S, and those before it
// An id is the page's own number for the answer, a whole number up to 2^53.
//
// To the page, binary: screen updates (ScreenUpdateMessage). And JSON text,
// each with its "type":
//   snapshot  first, once: {"state": as GET /api/state, "settings": the
//             settings file's report, "bars": [...], "log": [...]}
//   every event kind but screen (DeviceEvent.h), as it happens:
//             {"type": KIND, "sequence": N, "data": DeviceJson::eventData}
//   answer    {"id", "result", "screen"} once a touch or the home button the
//             page sent was handled ("screen": the screen's sequence by
//             then), or {"id", "error", "status"} when the device could not
//   error     {"error"} (with the "id" when one could be read) for a message
//             the stream cannot take
namespace StreamMessages {

// The types of the text messages to the page beside the events'.
inline constexpr std::string_view snapshotType = "snapshot";
inline constexpr std::string_view answerType = "answer";
inline constexpr std::string_view errorType = "error";
inline constexpr std::string_view toPageTypes[] = {snapshotType, answerType, errorType};

struct FromPage {
    enum class Kind { touch, home, drawn } kind = Kind::touch;
    std::uint64_t id = 0;  // touch, home
    ApiRequest::Touch touch;
    std::uint64_t sequence = 0;  // drawn
};

// A message from the page that the stream cannot take; the text says why.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Refusal for anything but the three messages above, exactly as given.
FromPage parse(std::string_view text);

nlohmann::json snapshot(const DeviceState& state, const SettingsReport& settings, const std::vector<BarReport>& bars,
                        const std::vector<DeviceEvent>& logLines);
nlohmann::json event(const DeviceEvent& event);
nlohmann::json answer(std::uint64_t id, nlohmann::json result, std::uint64_t screen);
// The device could not do what the page asked: its reason, and the HTTP
// status the same failure has on the API (which the page shows beside it).
nlohmann::json failed(std::uint64_t id, const std::string& error, int status, std::uint64_t screen);
nlohmann::json refused(const std::string& error, std::optional<std::uint64_t> id = std::nullopt);

}  // namespace StreamMessages
