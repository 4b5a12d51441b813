/*
 * Turns the typed messages into JSON objects and back. Encoding writes a struct's fields and adds
 * the "type" of the alternative the variant holds; decoding reads "type" first, picks the struct
 * by it and lets the JSON library fill the fields. The converters for phases and rectangles answer
 * bad input with a JSON exception, which the two decoders turn into an empty result.
 */
#include "HostMessages.h"

// A phase travels as its name. Beside the enum's own namespace, where the JSON
// library looks for them.
void to_json(nlohmann::json& j, TouchPhase phase) { j = touchPhaseName(phase); }

// Throws the library's own exception type, since that is what decodeToHost catches: a touch with
// the phase "hover" thus decodes to nothing.
void from_json(const nlohmann::json& j, TouchPhase& phase) {
    auto named = touchPhaseNamed(j.get<std::string>());
    if (!named) throw nlohmann::json::other_error::create(501, "no such touch phase", &j);
    phase = *named;
}

// A rectangle travels as [x, y, width, height].
void to_json(nlohmann::json& j, const FrameRect& rect) { j = {rect.x, rect.y, rect.width, rect.height}; }

// The size is checked first because indexing a const array past its end is undefined. [0, 0, 10]
// is refused here; a text among four elements is refused by get<int>().
void from_json(const nlohmann::json& j, FrameRect& rect) {
    if (!j.is_array() || j.size() != 4) throw nlohmann::json::other_error::create(501, "no rectangle", &j);
    rect = {j[0].get<int>(), j[1].get<int>(), j[2].get<int>(), j[3].get<int>()};
}

namespace HostMessages {

// The macros use the member names as JSON keys, so renaming a member changes the wire format.
// Reading throws on a missing key and ignores extra ones, which lets "type" stay in the object.
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Configure, width, height, scale, manualClock, clockStart, clockOffset, clockRate,
                                   dateEpoch, utcOffset)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Touch, id, phase, x, y)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Clock, id, offset)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(ClockRate, id, start, offset, rate)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Date, id, dateEpoch, utcOffset)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Sleep, id, offset)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(PowerSourcesChanged, id)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Views, id)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Rotate, id, width, height)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(PlayStep, id, word, arguments)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Frame, sequence, rects)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Reply, id, result, error)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Open, application)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Sample, time, reading)
NLOHMANN_DEFINE_TYPE_NON_INTRUSIVE(Bar, shown, reading, drawCount, x, y, width, height, time)

namespace {

template <class Variant>
nlohmann::json encodeAny(const Variant& message) {
    return std::visit(
        [](const auto& alternative) {
            nlohmann::json j = alternative;
            // Added once the fields have made j an object: Clock{7, 2.5} ends as
            // {"id":7,"offset":2.5,"type":"clock"}.
            j["type"] = alternative.type;
            return j;
        },
        message);
}

}  // namespace

nlohmann::json encode(const ToHost& message) { return encodeAny(message); }

nlohmann::json encode(const ToServer& message) { return encodeAny(message); }

// A "type" of the other direction matches no line and falls through to nullopt; a missing or
// non-text one gets there by way of the exception.
std::optional<ToHost> decodeToHost(const nlohmann::json& message) {
    try {
        const std::string type = message.at("type");
        if (type == Configure::type) return message.get<Configure>();
        if (type == Touch::type) return message.get<Touch>();
        if (type == Clock::type) return message.get<Clock>();
        if (type == ClockRate::type) return message.get<ClockRate>();
        if (type == Date::type) return message.get<Date>();
        if (type == Sleep::type) return message.get<Sleep>();
        if (type == PowerSourcesChanged::type) return message.get<PowerSourcesChanged>();
        if (type == Views::type) return message.get<Views>();
        if (type == Rotate::type) return message.get<Rotate>();
        if (type == PlayStep::type) return message.get<PlayStep>();
    } catch (const nlohmann::json::exception&) {
    }
    return std::nullopt;
}

std::optional<ToServer> decodeToServer(const nlohmann::json& message) {
    try {
        const std::string type = message.at("type");
        if (type == Frame::type) return message.get<Frame>();
        if (type == Reply::type) return message.get<Reply>();
        if (type == Open::type) return message.get<Open>();
        if (type == Sample::type) return message.get<Sample>();
        if (type == Bar::type) return message.get<Bar>();
    } catch (const nlohmann::json::exception&) {
    }
    return std::nullopt;
}

}  // namespace HostMessages
