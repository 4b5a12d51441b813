/*
 * Treats the battery as a function of device time. segmentAt gives the linear stretch that applies
 * at a time, at rounds it to whole units, and nextChange walks from stretch to stretch until the
 * rounded reading has moved enough. Nothing is stored as time passes, so times may be asked for in
 * any order. Models read from JSON go through the same factories as the others, so the range
 * checks run before a model exists, and segmentAt divides without checking again.
 */
#include "BatteryModel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <limits>
#include <utility>

#include "Device.h"
#include "FirstChange.h"
#include "JsonFields.h"

namespace {

using nlohmann::json;
using Kind = BatteryModel::Kind;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double secondsPerHour = 3600;

// Read in both directions: fromFields finds a kind by its name, kindName a name by its kind. A new
// Kind needs a row here, or kindName falls back to "hold" and toJson stores the wrong kind.
constexpr std::array<std::pair<std::string_view, Kind>, 4> kindNames = {{
    {"hold", Kind::hold},
    {"discharge", Kind::discharge},
    {"charge", Kind::charge},
    {"replay", Kind::replay},
}};

[[noreturn]] void refuse(const std::string& message) { throw BatteryModel::Error(message); }

void checkStart(const BatteryModel::Start& start) {
    const auto& battery = start.battery;
    if (!std::isfinite(start.time) || start.time < 0) refuse("the start time must be a device time of 0 or more");
    // The charge is not held to the maximum: a start of 105 out of 100 is accepted, and a charging
    // model then counts as full.
    if (battery.current < 0 || battery.current > Device::largestCapacity)
        refuse("the charge must be from 0 to " + std::to_string(Device::largestCapacity));
    // segmentAt divides by the maximum, so 0 must not get through.
    if (battery.maximum < 1 || battery.maximum > Device::largestCapacity)
        refuse("the maximum must be from 1 to " + std::to_string(Device::largestCapacity));
}

void checkRate(double percentPerHour) {
    // Written as a negated range so that NaN, which fails both comparisons, is refused too. A rate
    // of 0 would be a divisor in segmentAt.
    if (!(percentPerHour > 0 && percentPerHour <= BatteryModel::fastestRate))
        refuse("the rate must be above 0 and at most " + std::to_string(int(BatteryModel::fastestRate)) +
               " percent an hour");
}

BatteryModel fromFields(const json& object) {
    const JsonFields model(object, "the model");
    const std::string name = model.text("kind");
    const auto known =
        std::find_if(kindNames.begin(), kindNames.end(), [&](const auto& pair) { return pair.first == name; });
    if (known == kindNames.end()) refuse("unknown battery model \"" + name + "\"");
    const Kind kind = known->second;
    switch (kind) {
    case Kind::hold: model.exactly({"kind", "start"}); break;
    case Kind::discharge:
    case Kind::charge: model.exactly({"kind", "start", "rate"}); break;
    case Kind::replay: model.exactly({"kind", "start", "recording", "from"}); break;
    }
    const JsonFields start(object.at("start"), "the model's start");
    start.exactly({"time", "current", "max", "status"});
    const BatteryModel::Start begin{start.finiteNumber("time"),
                                    {start.capacity("current"), start.capacity("max"), start.status("status")}};
    switch (kind) {
    case Kind::hold: return BatteryModel::hold(begin);
    case Kind::discharge: return BatteryModel::discharge(begin, model.finiteNumber("rate"));
    case Kind::charge: return BatteryModel::charge(begin, model.finiteNumber("rate"));
    case Kind::replay: break;
    }
    const std::string recording = model.text("recording");
    const double from = model.finiteNumber("from");
    return BatteryModel::replay(begin, std::make_shared<const BatteryHistory>(BatteryHistory::read(recording)), from);
}

}  // namespace

BatteryModel::BatteryModel(Kind kind, const Start& start) : kind_(kind), start_(start) { checkStart(start); }

BatteryModel BatteryModel::hold(const Start& start) { return BatteryModel(Kind::hold, start); }

BatteryModel BatteryModel::discharge(const Start& start, double percentPerHour) {
    checkRate(percentPerHour);
    BatteryModel model(Kind::discharge, start);
    model.rate_ = percentPerHour;
    return model;
}

BatteryModel BatteryModel::charge(const Start& start, double percentPerHour) {
    checkRate(percentPerHour);
    BatteryModel model(Kind::charge, start);
    model.rate_ = percentPerHour;
    return model;
}

BatteryModel BatteryModel::replay(const Start& start, std::shared_ptr<const BatteryHistory> recording, double from) {
    if (!recording) refuse("a replay needs a recording");
    // Both ends are allowed, and NaN is refused. continuedAt relies on the last time being
    // accepted once a replay has run out.
    if (!(from >= double(recording->firstTime()) && from <= double(recording->lastTime())))
        refuse("the replay's start " + std::to_string(static_cast<long long>(from)) + " is outside " +
               recording->name() + " (" + std::to_string(recording->firstTime()) + " to " +
               std::to_string(recording->lastTime()) + ")");
    BatteryModel model(Kind::replay, start);
    model.recording_ = std::move(recording);
    model.from_ = from;
    return model;
}

BatteryModel::Segment BatteryModel::segmentAt(double time) const {
    time = std::max(time, start_.time);
    const double elapsed = time - start_.time;
    const double startPercent = 100.0 * double(start_.battery.current) / double(start_.battery.maximum);
    const double perSecond = rate_ / secondsPerHour;
    switch (kind_) {
    case Kind::hold:
        return {startPercent, 0, infinity, start_.battery.status};
    case Kind::discharge: {
        // From 57 of 100 at 12 percent an hour, the charge falls 12 / 3600 percent a second and is
        // gone after 57 * 300 = 17100 seconds. At that very time the flat stretch already applies:
        // nextChange reads at a segment's end and expects the values that follow it.
        const double empty = start_.time + startPercent / perSecond;
        if (time >= empty) return {0, 0, infinity, BatteryStatus::discharging};
        return {startPercent - perSecond * elapsed, -perSecond, empty, BatteryStatus::discharging};
    }
    case Kind::charge: {
        // A start above the maximum keeps its own percentage; the check of the time below would
        // pull 105 down to 100.
        if (startPercent >= 100) return {startPercent, 0, infinity, BatteryStatus::full};
        const double full = start_.time + (100 - startPercent) / perSecond;
        if (time >= full) return {100, 0, infinity, BatteryStatus::full};
        return {startPercent + perSecond * elapsed, perSecond, full, BatteryStatus::charging};
    }
    case Kind::replay:
        break;
    }
    // The recording's time less from_ is the seconds since the start. With from_ 1710230400 and a
    // start at 0, a piece ending at 1710230460 ends at device time 60; an infinite end stays
    // infinite.
    const BatteryHistory::Piece piece = recording_->pieceAt(from_ + elapsed);
    return {piece.percent, piece.slope, start_.time + (piece.end - from_), BatteryHistory::powerSupplyStatus(piece.state)};
}

BatteryModel::Reading BatteryModel::at(double time) const {
    // A held reading is returned as given, without the way through percent and back.
    if (kind_ == Kind::hold) return start_.battery;
    const Segment segment = segmentAt(time);
    const long long maximum = start_.battery.maximum;
    const long long current = std::llround(std::max(0.0, segment.percent) * double(maximum) / 100);
    return {current, maximum, segment.status};
}

double BatteryModel::nextChange(double time, long long step) const {
    // A step of 0 or less would make moved true for every reading.
    step = std::max(step, 1LL);
    const Reading now = at(time);
    auto moved = [&](const Reading& reading) {
        return reading.status != now.status || std::llabs(reading.current - now.current) >= step;
    };
    const double unitsPerPercent = double(start_.battery.maximum) / 100;
    // Along the segments from `time` on: within each the status holds and the
    // charge moves linearly; at each end it may stop, turn or jump.
    for (double from = std::max(time, start_.time);;) {
        const Segment segment = segmentAt(from);
        if (segment.slope != 0) {
            // The files round to the nearest unit, so the charge has moved
            // `step` units once it passes the half unit beyond.
            const double units = segment.percent * unitsPerPercent, perSecond = segment.slope * unitsPerPercent;
            // Falling from 57 of 100 with a step of 1, the target is 56.5, which at 12 percent an
            // hour is 150 seconds away. llround takes 56.5 up to 57, so a falling charge still
            // reads 57 at the target, while a rising one reads 58 at 57.5. The crossing is
            // therefore only where the search begins; at decides.
            const double target = perSecond > 0 ? double(now.current + step) - 0.5 : double(now.current - step) + 0.5;
            const double crossing = std::max(from + (target - units) / perSecond, from);
            const double changed =
                firstChange(crossing, segment.end, [&](double t) { return t > time && moved(at(t)); });
            if (changed < segment.end) return changed;
        }
        if (std::isinf(segment.end)) return infinity;
        if (segment.end > time) {
            const Reading atEnd = at(segment.end);
            // With 5 units left and a step of 10, the target lies below 0 and is never reached.
            // Where the charge comes to rest a smaller difference therefore counts too, or the
            // files would go on saying 5 for an empty battery.
            const bool stops = segmentAt(segment.end).slope == 0;
            if (moved(atEnd) || (stops && atEnd != now)) return segment.end;
        }
        // A segment too short to tell from its start in doubles still moves on.
        from = std::max(segment.end, std::nextafter(from, infinity));
    }
}

BatteryModel BatteryModel::continuedAt(double time, double newStart) const {
    time = std::max(time, start_.time);
    const Start start{newStart, at(time)};
    switch (kind_) {
    case Kind::hold: return hold(start);
    case Kind::discharge: return discharge(start, rate_);
    case Kind::charge: return charge(start, rate_);
    case Kind::replay: break;
    }
    // A replay may have run past its recording, and replay refuses a start beyond the last line.
    // The charge and state hold from that line on, so the cut keeps the reading: with a last time
    // of 1710230500, 1710230700 becomes 1710230500.
    const double played = std::min(from_ + (time - start_.time), double(recording_->lastTime()));
    return replay(start, recording_, played);
}

nlohmann::ordered_json BatteryModel::toJson() const {
    nlohmann::ordered_json json{{"kind", kindName(kind_)},
                                {"start",
                                 {{"time", start_.time},
                                  {"current", start_.battery.current},
                                  {"max", start_.battery.maximum},
                                  {"status", batteryStatusName(start_.battery.status)}}}};
    if (kind_ == Kind::discharge || kind_ == Kind::charge) json["rate"] = rate_;
    if (kind_ == Kind::replay) {
        json["recording"] = recording_->name();
        json["from"] = from_;
    }
    return json;
}

BatteryModel BatteryModel::fromJson(const json& object) {
    if (!object.is_object() || !object.contains("kind") || !object.at("kind").is_string())
        refuse("a battery model is a JSON object with a \"kind\"");
    try {
        return fromFields(object);
    } catch (const JsonFields::Error& e) {
        refuse(e.what());
    }
}

std::string_view BatteryModel::kindName(Kind kind) {
    for (const auto& [name, known] : kindNames)
        if (known == kind) return name;
    return "hold";
}
