#include "ApiRequest.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>

#include "ApiError.h"

namespace {

using nlohmann::json;

[[noreturn]] void refuse(const std::string& message) { throw ApiError(400, message); }

json parseObject(std::string_view body) {
    if (body.size() > ApiRequest::maximumBodySize) refuse("the request body is too long");
    json object = json::parse(body, nullptr, false);
    if (object.is_discarded()) refuse("the request body is not JSON");
    if (!object.is_object()) refuse("the request body is not a JSON object");
    return object;
}

// Refuses fields other than those named.
void onlyFields(const json& object, std::initializer_list<std::string_view> names) {
    for (const auto& item : object.items())
        if (std::find(names.begin(), names.end(), item.key()) == names.end())
            refuse("unknown field \"" + item.key() + "\"");
}

double finiteNumber(const json& object, const std::string& name) {
    auto field = object.find(name);
    if (field == object.end()) refuse("\"" + name + "\" is missing");
    if (!field->is_number()) refuse("\"" + name + "\" is not a number");
    const double value = field->get<double>();
    if (!std::isfinite(value)) refuse("\"" + name + "\" is not a finite number");
    return value;
}

// A whole number from 0 to 2^53, which the page's numbers hold exactly.
std::uint64_t wholeNumber(const json& object, const std::string& name) {
    auto field = object.find(name);
    if (field == object.end()) refuse("\"" + name + "\" is missing");
    constexpr std::uint64_t largest = std::uint64_t(1) << 53;
    if (!field->is_number_unsigned() || field->get<std::uint64_t>() > largest)
        refuse("\"" + name + "\" takes a whole number from 0 to " + std::to_string(largest));
    return field->get<std::uint64_t>();
}

ApiRequest::Touch touchOf(const json& object) {
    auto phase = object.find("phase");
    if (phase == object.end()) refuse("\"phase\" is missing");
    auto named = phase->is_string() ? touchPhaseNamed(phase->get<std::string>()) : std::nullopt;
    if (!named) refuse("\"phase\" takes \"began\", \"moved\", \"ended\" or \"cancelled\"");
    return {*named, finiteNumber(object, "x"), finiteNumber(object, "y")};
}

}  // namespace

ApiRequest::Touch ApiRequest::touch(std::string_view body) {
    const json object = parseObject(body);
    onlyFields(object, {"phase", "x", "y"});
    return touchOf(object);
}

ApiRequest::Clock ApiRequest::clock(std::string_view body) {
    const json object = parseObject(body);
    onlyFields(object, {"advance", "rate"});
    if (object.contains("advance") == object.contains("rate")) refuse("give one of \"advance\" or \"rate\"");
    if (object.contains("advance")) return {finiteNumber(object, "advance"), std::nullopt};
    const json& rate = object.at("rate");
    if (rate == "manual") return {std::nullopt, 0.0};
    if (rate == "real") return {std::nullopt, 1.0};
    if (!rate.is_number()) refuse("\"rate\" takes a number, \"manual\" or \"real\"");
    return {std::nullopt, finiteNumber(object, "rate")};
}

BatteryRequest ApiRequest::battery(std::string_view body) {
    const json object = parseObject(body);
    try {
        return BatteryRequest::read(object);
    } catch (const BatteryRequest::Error& e) {
        refuse(e.what());
    }
}

std::optional<Orientation> ApiRequest::rotate(std::string_view body) {
    if (body.empty()) return std::nullopt;
    const json object = parseObject(body);
    onlyFields(object, {"orientation"});
    auto field = object.find("orientation");
    if (field == object.end()) return std::nullopt;
    auto named = field->is_string() ? orientationNamed(field->get<std::string>()) : std::nullopt;
    if (!named) refuse("\"orientation\" takes \"portrait\" or \"landscape\"");
    return named;
}

double ApiRequest::lock(std::string_view body) {
    const json object = parseObject(body);
    onlyFields(object, {"seconds"});
    return finiteNumber(object, "seconds");
}

std::optional<std::string> ApiRequest::recording(std::string_view body) {
    const json object = parseObject(body);
    onlyFields(object, {"start", "stop"});
    if (object.size() != 1) refuse("give \"start\" with a name, or \"stop\": true");
    if (auto start = object.find("start"); start != object.end()) {
        if (!start->is_string()) refuse("\"start\" takes the recording's name");
        return start->get<std::string>();
    }
    if (object["stop"] != true) refuse("\"stop\" takes true");
    return std::nullopt;
}

ApiRequest::StreamMessage ApiRequest::streamMessage(std::string_view text) {
    const json object = parseObject(text);
    auto type = object.find("type");
    if (type == object.end()) refuse("\"type\" is missing");
    StreamMessage message;
    if (*type == "touch") {
        onlyFields(object, {"type", "id", "phase", "x", "y"});
        message.kind = StreamMessage::Kind::touch;
        message.id = wholeNumber(object, "id");
        message.touch = touchOf(object);
    } else if (*type == "home") {
        onlyFields(object, {"type", "id"});
        message.kind = StreamMessage::Kind::home;
        message.id = wholeNumber(object, "id");
    } else if (*type == "drawn") {
        onlyFields(object, {"type", "sequence"});
        message.kind = StreamMessage::Kind::drawn;
        message.sequence = wholeNumber(object, "sequence");
    } else {
        refuse("\"type\" takes \"touch\", \"home\" or \"drawn\"");
    }
    return message;
}
