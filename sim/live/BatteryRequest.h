#pragma once
#include <nlohmann/json.hpp>

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

#include "BatteryChange.h"
#include "BatteryModel.h"

class LiveDevice;

// A change of the live device's battery as a client asks for it, in the one
// JSON form that POST /api/battery and a flow's `battery:` step both take,
// read and checked before anything acts on it:
//   {"current": N, "max": M} with an optional "status", {"status": S} alone,
//   {"none": true} or {"host": true}: a fixed battery (BatteryChange);
//   {"discharge": N}, {"charge": M} (percent of the maximum an hour; the model
//   checks the range), {"hold": true}, or {"replay": NAME} with an optional
//   "from" (a Unix time in it): a battery that follows the clock (Run).
// A replay names one of the recordings the device offers, never a file.
struct BatteryRequest {
    // A body that is none of those; the message says what is wrong.
    struct Error : std::invalid_argument {
        using std::invalid_argument::invalid_argument;
    };
    struct Run {
        BatteryModel::Kind kind = BatteryModel::Kind::hold;
        double rate = 0;
        std::string recording;  // replay: the offered recording's name
        std::optional<double> from;
    };

    std::variant<BatteryChange, Run> change;

    // The request in `body`, a JSON object; Error when it is none of the forms above.
    static BatteryRequest read(const nlohmann::json& body);

    // Carries it out on the running device: the battery as it stands then
    // ({"current", "max", "status"}, ...), with "model" for a battery that
    // follows the clock. LiveFailure as the device's operations throw it.
    nlohmann::json applyTo(LiveDevice& device) const;
};
