#pragma once
#include <algorithm>
#include <memory>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "BatteryHistory.h"
#include "BatteryStatus.h"

// A battery that follows device time: it holds its charge, discharges or
// charges at a rate, or replays a recorded history. For any device time it
// says what the device's power_supply files say then, in the form
// `quorvel-sim battery --current N --max M` writes them (BAT0's charge_now and
// charge_full, and its status), so the files can be written the same way.
// Pure: it writes nothing and keeps no clock; the device time is always given.
//
//   hold       the starting charge and status, for good
//   discharge  down by `rate` percent of the maximum an hour, to 0, "Discharging"
//   charge     up by `rate` percent an hour to the maximum, "Charging"; then "Full"
//              (a battery that starts at or above its maximum is "Full" at once)
//   replay     the recording's charge and state, its time `from` playing at the
//              start and its seconds passing with the device's
//
// The charge moves continuously; the files hold it to the nearest whole unit.
class BatteryModel {
public:
    // A model that cannot be made as asked; the message says why.
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    enum class Kind { hold, discharge, charge, replay };

    // What the power_supply files say.
    struct Reading {
        long long current = 0, maximum = 0;  // charge_now, charge_full
        BatteryStatus status = BatteryStatus::unknown;
        bool operator==(const Reading&) const = default;
    };

    // Where the model begins: a device time and what the battery said then.
    // A replay takes only the maximum from it.
    struct Start {
        double time = 0;  // device seconds
        Reading battery;  // current 0 to Device::largestCapacity, maximum 1 to it
    };

    // A stretch of device time in which the charge moves linearly and the
    // status holds: `percent` of the maximum at the time asked for, changing by
    // `slope` percent a second until `end` (infinity: for good).
    struct Segment {
        double percent = 0;
        double slope = 0;
        double end = 0;
        BatteryStatus status = BatteryStatus::unknown;
    };

    // Percent of the maximum an hour; a real battery charges a few dozen.
    static constexpr double fastestRate = 1000;

    // Each throws Error when the start, the rate or `from` is out of range.
    static BatteryModel hold(const Start& start);
    static BatteryModel discharge(const Start& start, double percentPerHour);
    static BatteryModel charge(const Start& start, double percentPerHour);
    // `from` is a Unix time within the recording (its first to its last line's).
    static BatteryModel replay(const Start& start, std::shared_ptr<const BatteryHistory> recording, double from);

    Kind kind() const { return kind_; }
    const Start& start() const { return start_; }
    double rate() const { return rate_; }                                                  // discharge and charge
    const std::shared_ptr<const BatteryHistory>& recording() const { return recording_; }  // replay
    double from() const { return from_; }                                                  // replay

    // At a device time; a time before the start reads as the start.
    Segment segmentAt(double time) const;
    Reading at(double time) const;

    // The first device time after `time` at which what the files say differs
    // from what they say at `time`: the status, or the charge by `step` units
    // or more (or by less, where the charge stops moving). At the time given
    // the new reading holds already; nothing changes before it. Infinity when
    // nothing changes any more. A step above one unit lets a battery with a fine
    // maximum (µAh) be rewritten less often.
    double nextChange(double time, long long step = 1) const;
    // The step to give nextChange for this battery: a thousandth of its
    // maximum (at least one unit), finer than the hundredth a reader notices.
    long long changeStep() const { return std::max(1LL, start_.battery.maximum / 1000); }

    // The same battery from device time `time` on, its start moved to device
    // time `newStart`: what the files say at `time` is its starting charge (so
    // from there on it may differ by a unit), a replay plays on from where it
    // stood then. So a model is kept from one run
    // of the device to the next, each counting device time from 0.
    BatteryModel continuedAt(double time, double newStart = 0) const;

    // Its form in the device folder while the device is not running:
    //   {"kind": "discharge", "start": {"time": 0, "current": 57, "max": 100,
    //    "status": "Discharging"}, "rate": 12}
    // a charge likewise, a hold without "rate", a replay with "recording" (the
    // file's path as given) and "from" in place of "rate".
    nlohmann::ordered_json toJson() const;
    // Error for anything else: another type, a missing or unknown field, a value
    // out of range (the fields are checked as JsonFields checks them). A replay reads its recording again: BatteryHistory::Error
    // when it cannot be read.
    static BatteryModel fromJson(const nlohmann::json& json);

    static std::string_view kindName(Kind kind);

private:
    BatteryModel(Kind kind, const Start& start);

    Kind kind_;
    Start start_;
    double rate_ = 0;
    std::shared_ptr<const BatteryHistory> recording_;
    double from_ = 0;
};
