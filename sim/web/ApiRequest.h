#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "BatteryRequest.h"
#include "Orientation.h"
#include "TouchPhase.h"

// The bodies of the live device's POST requests, parsed and checked before
// anything acts on them. Each body is one JSON object with exactly the fields
// named here; anything else (not JSON, another type, a missing or unknown
// field, a number that is not finite or out of range) throws ApiError 400
// with a message that says what is wrong. Nothing else escapes.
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

    // The battery, in one of BatteryRequest's forms.
    static BatteryRequest battery(std::string_view body);

    // {"orientation": "portrait"|"landscape"}; nothing for an empty body or
    // {}, which asks the screen to turn the other way.
    static std::optional<Orientation> rotate(std::string_view body);

    // {"seconds": S}: how long the device stays locked, in device seconds. A
    // finite number; its range is the device's to check.
    static double lock(std::string_view body);

    // {"start": NAME}: records the screen under that name (the recorder
    // checks that it is a plain file name), given here; {"stop": true}: ends
    // the recording, and nothing is given.
    static std::optional<std::string> recording(std::string_view body);

    // A text message from the page on the stream (/api/stream):
    //   {"type": "touch", "id": N, "phase": P, "x": X, "y": Y}   a touch, as POST /api/touch takes it
    //   {"type": "home", "id": N}                                 the home button
    //   {"type": "drawn", "sequence": S}                          the page drew the screen update S
    // An id is the page's own number for the answer, a whole number below 2^53.
    struct StreamMessage {
        enum class Kind { touch, home, drawn } kind = Kind::touch;
        std::uint64_t id = 0;
        Touch touch;
        std::uint64_t sequence = 0;
    };
    static StreamMessage streamMessage(std::string_view text);
};
