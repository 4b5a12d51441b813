/*
 * Reads the page's text messages into FromPage and builds the JSON sent back to it. parse reports
 * what it cannot take as a Refusal, whose text can go to the page through refused. The builders
 * return json values and leave sending to their caller.
 */
#include "StreamMessages.h"

#include "DeviceJson.h"
#include "JsonFields.h"

using nlohmann::json;

namespace StreamMessages {

FromPage parse(std::string_view text) {
    // Checked before parsing, so an oversized message costs no parse.
    if (text.size() > ApiRequest::maximumBodySize) throw Refusal("the message is too long");
    // With exceptions turned off, bad JSON comes back as a discarded value, tested on the next
    // line.
    const json object = json::parse(text, nullptr, false);
    if (object.is_discarded()) throw Refusal("the message is not JSON");
    try {
        const JsonFields fields(object, "the message");
        auto type = object.find("type");
        if (type == object.end()) JsonFields::refuse("\"type\" is missing");
        // An id is the page's own number, which its numbers hold exactly.
        constexpr std::uint64_t largestId = std::uint64_t(1) << 53;
        FromPage message;
        // A "type" that is not a string equals none of these names and ends in the last branch.
        // Each branch names its permitted fields first, so a "drawn" carrying an "id" is refused.
        if (*type == "touch") {
            fields.only({"type", "id", "phase", "x", "y"});
            message.kind = FromPage::Kind::touch;
            message.id = fields.wholeNumber("id", largestId);
            message.touch = ApiRequest::touchIn(fields, object);
        } else if (*type == "home") {
            fields.only({"type", "id"});
            message.kind = FromPage::Kind::home;
            message.id = fields.wholeNumber("id", largestId);
        } else if (*type == "drawn") {
            fields.only({"type", "sequence"});
            message.kind = FromPage::Kind::drawn;
            message.sequence = fields.wholeNumber("sequence", largestId);
        } else {
            JsonFields::refuse("\"type\" takes \"touch\", \"home\" or \"drawn\"");
        }
        return message;
    } catch (const JsonFields::Error& e) {
        throw Refusal(e.what());
    }
}

json snapshot(const DeviceState& state, const SettingsReport& settings, const std::vector<BarReport>& bars,
              const std::vector<DeviceEvent>& logLines) {
    // Starts as an array so that an empty log is sent as [] and not null.
    json log = json::array();
    for (const DeviceEvent& line : logLines) log.push_back(DeviceJson::logLine(line));
    return {{"type", snapshotType},
            {"state", DeviceJson::state(state)},
            {"settings", DeviceJson::settingsReport(settings)},
            {"bars", DeviceJson::bars(bars)},
            {"log", log}};
}

json event(const DeviceEvent& event) {
    return {{"type", eventKindName(event.kind())}, {"sequence", event.sequence}, {"data", DeviceJson::eventData(event)}};
}

json answer(std::uint64_t id, json result, std::uint64_t screen) {
    return {{"type", answerType}, {"id", id}, {"result", std::move(result)}, {"screen", screen}};
}

// Shares its type with answer; the page tells the two apart by "error" in place of "result".
json failed(std::uint64_t id, const std::string& error, int status, std::uint64_t screen) {
    return {{"type", answerType}, {"id", id}, {"error", error}, {"status", status}, {"screen", screen}};
}

json refused(const std::string& error, std::optional<std::uint64_t> id) {
    json message = {{"type", errorType}, {"error", error}};
    // Without an id the key is left out, not sent as null.
    if (id) message["id"] = *id;
    return message;
}

}  // namespace StreamMessages
