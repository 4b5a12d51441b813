/*
 * Turns each request body into a checked value in two stages: parseObject settles size, syntax and
 * that the text is one object, then a reading run by checked() looks at the fields. Failures of
 * either stage leave as ApiError 400. The parsed object must outlive the reading, which borrows it
 * and runs at once.
 */
#include "ApiRequest.h"

#include <nlohmann/json.hpp>

#include <cstdint>

#include "ApiError.h"
#include "JsonFields.h"

namespace {

using nlohmann::json;

constexpr const char* body = "the request body";

[[noreturn]] void refuse(const std::string& message) { throw ApiError(400, message); }

json parseObject(std::string_view text) {
    if (text.size() > ApiRequest::maximumBodySize) refuse("the request body is too long");
    // The false turns exceptions off, so bad syntax comes back as a discarded value and not as the
    // library's own parse_error.
    json object = json::parse(text, nullptr, false);
    if (object.is_discarded()) refuse("the request body is not JSON");
    if (!object.is_object()) refuse("the request body is not a JSON object");
    return object;
}

// Runs a reading of the fields; their checker's refusals are the request's.
template <class Read>
auto checked(Read read) {
    // An ApiError thrown by refuse() inside the reading passes through unchanged;
    // JsonFields::Error is the one translated.
    try {
        return read();
    } catch (const JsonFields::Error& e) {
        refuse(e.what());
    }
}

}  // namespace

ApiRequest::Touch ApiRequest::touch(std::string_view text) {
    const json object = parseObject(text);
    return checked([&] {
        const JsonFields fields(object, body);
        fields.only({"phase", "x", "y"});
        return touchIn(fields, object);
    });
}

double ApiRequest::lock(std::string_view text) {
    const json object = parseObject(text);
    return checked([&] {
        const JsonFields fields(object, body);
        fields.only({"seconds"});
        return fields.finiteNumber("seconds");
    });
}

std::optional<std::string> ApiRequest::recording(std::string_view text) {
    const json object = parseObject(text);
    return checked([&]() -> std::optional<std::string> {
        const JsonFields fields(object, body);
        fields.only({"start", "stop"});
        // With unknown names already refused, one field means exactly one of the two, so {} fails
        // here and at("stop") below cannot miss.
        if (object.size() != 1) refuse("give \"start\" with a name, or \"stop\": true");
        if (fields.has("start")) {
            if (!object.at("start").is_string()) refuse("\"start\" takes the recording's name");
            return object.at("start").get<std::string>();
        }
        // Compared as JSON values, so 1 and "true" are refused just as false is.
        if (object.at("stop") != true) refuse("\"stop\" takes true");
        return std::nullopt;
    });
}

ApiRequest::Clock ApiRequest::clock(std::string_view text) {
    const json object = parseObject(text);
    return checked([&]() -> Clock {
        const JsonFields fields(object, body);
        fields.only({"advance", "rate"});
        // Equal answers mean both or neither: {} is refused, and so is {"advance": 1, "rate": 2}.
        if (fields.has("advance") == fields.has("rate")) refuse("give one of \"advance\" or \"rate\"");
        if (fields.has("advance")) return {fields.finiteNumber("advance"), std::nullopt};
        const json& rate = object.at("rate");
        if (rate == "manual") return {std::nullopt, 0.0};
        if (rate == "real") return {std::nullopt, 1.0};
        if (!rate.is_number()) refuse("\"rate\" takes a number, \"manual\" or \"real\"");
        return {std::nullopt, fields.finiteNumber("rate")};
    });
}

BatteryChange ApiRequest::battery(std::string_view text) {
    const json object = parseObject(text);
    return checked([&] { return BatteryChange::fromJson(object, body); });
}

std::optional<Orientation> ApiRequest::rotate(std::string_view text) {
    // Must come before parsing, which would refuse an empty text as not JSON.
    if (text.empty()) return std::nullopt;
    const json object = parseObject(text);
    return checked([&]() -> std::optional<Orientation> {
        const JsonFields fields(object, body);
        fields.only({"orientation"});
        auto field = object.find("orientation");
        if (field == object.end()) return std::nullopt;
        // The type is tested first because get<std::string>() on a number throws an error that
        // checked() does not catch.
        auto named = field->is_string() ? orientationNamed(field->get<std::string>()) : std::nullopt;
        if (!named) refuse("\"orientation\" takes \"portrait\" or \"landscape\"");
        return named;
    });
}

ApiRequest::Touch ApiRequest::touchIn(const JsonFields& fields, const json& object) {
    auto phase = object.find("phase");
    // Uses the checker's refusal, not the local one, so that a caller with a larger object can
    // tell a field error apart; touch() has checked() translate it. For the same reason unknown
    // fields are not refused here.
    if (phase == object.end()) JsonFields::refuse("the touch has no \"phase\"");
    auto named = phase->is_string() ? touchPhaseNamed(phase->get<std::string>()) : std::nullopt;
    if (!named) JsonFields::refuse("\"phase\" takes \"began\", \"moved\", \"ended\" or \"cancelled\"");
    return {*named, fields.finiteNumber("x"), fields.finiteNumber("y")};
}
