#pragma once
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

#include "BatteryChange.h"
#include "JsonFields.h"
#include "Orientation.h"
#include "TouchPhase.h"

// The bodies of the live device's POST requests, parsed and checked (by
// JsonFields) before anything acts on them. Each body is one JSON object with
// exactly the fields named here; anything else (not JSON, another type, a
// missing or unknown field, a number that is not finite or out of range)
// throws ApiError 400 with a message that says what is wrong. Nothing else
// escapes.
class ApiRequest {
public:
    // Longer bodies are refused before they are read.
    static constexpr std::size_t maximumBodySize = 16 * 1024;

    struct Touch {
        TouchPhase phase = TouchPhase::began;
        double x = 0, y = 0;  // screen points; the screen's bounds are checked by whoever knows them
    };
    // {"phase": "began"|"moved"|"ended"|"cancelled", "x": number, "y": number}
    static Touch touch(std::string_view body);

    // {"advance": seconds}: moves the clock forward; {"rate": R}: runs it at R
    // device seconds a second, "manual" (0) or "real" (1). Finite numbers; their
    // ranges are the clock's to check.
    struct Clock {
        std::optional<double> advance, rate;  // one of them
    };
    static Clock clock(std::string_view body);

    // A fixed battery: {"current": N, "max": M} with an optional "status",
    // {"status": S} alone, {"none": true} or {"host": true}. Or a battery
    // that follows the clock: {"discharge": N} or {"charge": M} (percent of
    // the maximum an hour; the model checks the range), {"hold": true}, or
    // {"replay": NAME} with an optional {"from": UNIXTIME}, NAME being one of
    // the recordings the device offers, by name: the device resolves it, so
    // a request never names a file.
    static BatteryChange battery(std::string_view body);

    // {"orientation": "portrait"|"landscape"}; nothing for an empty body or
    // {}, which asks the screen to turn the other way.
    static std::optional<Orientation> rotate(std::string_view body);

    // The touch's fields of an object that holds them among others (the
    // page's stream's touch message): JsonFields::Error when one is wrong.
    static Touch touchIn(const JsonFields& fields, const nlohmann::json& object);

    // {"seconds": S}: how long the device stays locked, in device seconds. A
    // finite number; its range is the device's to check.
    static double lock(std::string_view body);

    // {"start": NAME}: records the screen under that name (the recorder
    // checks that it is a plain file name), given here; {"stop": true}: ends
    // the recording, and nothing is given.
    static std::optional<std::string> recording(std::string_view body);
};
