#pragma once
#include <cstddef>
#include <string_view>

#include "BatteryChange.h"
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

    // {"advance": seconds}: the seconds, a finite number (its range is the clock's to check).
    static double clockAdvance(std::string_view body);

    // {"current": N, "max": M} with an optional "status", {"status": S} alone,
    // {"none": true} or {"host": true}.
    static BatteryChange battery(std::string_view body);
};
