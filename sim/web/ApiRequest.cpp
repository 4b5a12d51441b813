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
    json object = json::parse(text, nullptr, false);
    if (object.is_discarded()) refuse("the request body is not JSON");
    if (!object.is_object()) refuse("the request body is not a JSON object");
    return object;
}

// Runs a reading of the fields; their checker's refusals are the request's.
template <class Read>
auto checked(Read read) {
    try {
        return read();
    } catch (const JsonFields::Error& e) {
        refuse(e.what());
    }
}

BatteryChange batteryModel(const JsonFields& fields, const json& object) {
    BatteryChange change{.kind = BatteryChange::Kind::model};
    if (fields.has("replay")) {
        fields.only({"replay", "from"});
        const json& name = object.at("replay");
        if (!name.is_string() || name.get<std::string>().empty())
            refuse("\"replay\" takes the name of an offered recording");
        change.model = BatteryModel::Kind::replay;
        change.recording = name.get<std::string>();
        if (fields.has("from")) change.from = fields.finiteNumber("from");
        return change;
    }
    if (object.size() != 1) refuse("give one of {\"discharge\": N}, {\"charge\": M} or {\"hold\": true} alone");
    if (fields.has("hold")) {
        fields.isTrue("hold");
        return change;
    }
    change.model = fields.has("discharge") ? BatteryModel::Kind::discharge : BatteryModel::Kind::charge;
    change.rate = fields.finiteNumber(change.model == BatteryModel::Kind::discharge ? "discharge" : "charge");
    return change;
}

BatteryChange fixedBattery(const JsonFields& fields) {
    fields.only({"current", "max", "status", "none", "host"});
    const bool charge = fields.has("current") || fields.has("max");
    const int choices = int(charge) + int(fields.has("none")) + int(fields.has("host"));
    if (choices > 1) refuse("give one of {\"current\", \"max\"}, {\"none\": true} or {\"host\": true}");
    if (fields.has("none") || fields.has("host")) {
        if (fields.has("status")) refuse("\"status\" goes with a simulated battery's charge");
        const BatteryChange::Kind kind = fields.has("none") ? BatteryChange::Kind::none : BatteryChange::Kind::host;
        fields.isTrue(kind == BatteryChange::Kind::none ? "none" : "host");
        return {.kind = kind};
    }
    BatteryChange change;
    if (fields.has("status")) change.status = fields.status("status");
    if (!charge) {
        if (!change.status) refuse("give {\"current\", \"max\"}, {\"status\"}, {\"none\": true} or {\"host\": true}");
        change.kind = BatteryChange::Kind::status;
        return change;
    }
    change.current = fields.capacity("current");
    change.maximum = fields.capacity("max");
    return change;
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
        if (object.size() != 1) refuse("give \"start\" with a name, or \"stop\": true");
        if (fields.has("start")) {
            if (!object.at("start").is_string()) refuse("\"start\" takes the recording's name");
            return object.at("start").get<std::string>();
        }
        if (object.at("stop") != true) refuse("\"stop\" takes true");
        return std::nullopt;
    });
}

ApiRequest::Clock ApiRequest::clock(std::string_view text) {
    const json object = parseObject(text);
    return checked([&]() -> Clock {
        const JsonFields fields(object, body);
        fields.only({"advance", "rate"});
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
    return checked([&] {
        const JsonFields fields(object, body);
        for (const char* model : {"discharge", "charge", "hold", "replay"})
            if (fields.has(model)) return batteryModel(fields, object);
        return fixedBattery(fields);
    });
}

std::optional<Orientation> ApiRequest::rotate(std::string_view text) {
    if (text.empty()) return std::nullopt;
    const json object = parseObject(text);
    return checked([&]() -> std::optional<Orientation> {
        const JsonFields fields(object, body);
        fields.only({"orientation"});
        auto field = object.find("orientation");
        if (field == object.end()) return std::nullopt;
        auto named = field->is_string() ? orientationNamed(field->get<std::string>()) : std::nullopt;
        if (!named) refuse("\"orientation\" takes \"portrait\" or \"landscape\"");
        return named;
    });
}

ApiRequest::Touch ApiRequest::touchIn(const JsonFields& fields, const json& object) {
    auto phase = object.find("phase");
    if (phase == object.end()) JsonFields::refuse("the touch has no \"phase\"");
    auto named = phase->is_string() ? touchPhaseNamed(phase->get<std::string>()) : std::nullopt;
    if (!named) JsonFields::refuse("\"phase\" takes \"began\", \"moved\", \"ended\" or \"cancelled\"");
    return {*named, fields.finiteNumber("x"), fields.finiteNumber("y")};
}
