/*
 * Turns a JSON request into a BatteryChange, and a change of kind model into a running
 * BatteryModel. fromJson picks one of two parsers by the keys present; each refuses combinations
 * that would ask for two things at once. startingAt is the later step, where the device's present
 * battery and, for a replay, the recording file come in.
 */
#include "BatteryChange.h"

#include <filesystem>
#include <memory>

#include "JsonFields.h"

namespace {

using nlohmann::json;

BatteryChange batteryModel(const JsonFields& fields, const json& object) {
    BatteryChange change{.kind = BatteryChange::Kind::model};
    if (fields.has("replay")) {
        fields.only({"replay", "from"});
        const json& name = object.at("replay");
        if (!name.is_string() || name.get<std::string>().empty())
            JsonFields::refuse("\"replay\" takes the name of an offered recording");
        change.model = BatteryModel::Kind::replay;
        change.recording = name.get<std::string>();
        if (fields.has("from")) change.from = fields.finiteNumber("from");
        return change;
    }
    // fromJson has already found a model key, so a size of one means that key stands alone.
    if (object.size() != 1) JsonFields::refuse("give one of {\"discharge\": N}, {\"charge\": M} or {\"hold\": true} alone");
    if (fields.has("hold")) {
        fields.isTrue("hold");
        return change;
    }
    // Replay and hold have returned by now, which leaves only these two keys.
    change.model = fields.has("discharge") ? BatteryModel::Kind::discharge : BatteryModel::Kind::charge;
    change.rate = fields.finiteNumber(change.model == BatteryModel::Kind::discharge ? "discharge" : "charge");
    return change;
}

BatteryChange fixedBattery(const JsonFields& fields) {
    fields.only({"current", "max", "status", "none", "host"});
    const bool charge = fields.has("current") || fields.has("max");
    // "current" and "max" count as one choice together: {"current", "max"} gives 1, while
    // {"current", "none"} gives 2 and is refused.
    const int choices = int(charge) + int(fields.has("none")) + int(fields.has("host"));
    if (choices > 1) JsonFields::refuse("give one of {\"current\", \"max\"}, {\"none\": true} or {\"host\": true}");
    if (fields.has("none") || fields.has("host")) {
        if (fields.has("status")) JsonFields::refuse("\"status\" goes with a simulated battery's charge");
        const BatteryChange::Kind kind = fields.has("none") ? BatteryChange::Kind::none : BatteryChange::Kind::host;
        fields.isTrue(kind == BatteryChange::Kind::none ? "none" : "host");
        return {.kind = kind};
    }
    BatteryChange change;
    if (fields.has("status")) change.status = fields.status("status");
    if (!charge) {
        // Reached with no charge, none or host, so a status is the only thing left that could be
        // asked for.
        if (!change.status) JsonFields::refuse("give {\"current\", \"max\"}, {\"status\"}, {\"none\": true} or {\"host\": true}");
        change.kind = BatteryChange::Kind::status;
        return change;
    }
    change.current = fields.capacity("current");
    change.maximum = fields.capacity("max");
    return change;
}

}  // namespace

BatteryChange BatteryChange::fromJson(const json& object, const std::string& what) {
    const JsonFields fields(object, what);
    // Model keys are looked for first, so {"current": 50, "hold": true} goes to batteryModel and
    // is refused there for its second key.
    for (const char* model : {"discharge", "charge", "hold", "replay"})
        if (fields.has(model)) return batteryModel(fields, object);
    return fixedBattery(fields);
}

BatteryModel BatteryChange::startingAt(double time, const Device::Battery& battery) const {
    const bool simulated = battery.source == Device::Battery::Source::simulated;
    // The other models continue from a simulated charge; a replay brings its own levels and can do
    // without one.
    if (!simulated && model != BatteryModel::Kind::replay)
        throw DeviceError("the device has no simulated battery to run; set its charge first");
    BatteryModel::Start start{time, {battery.current, battery.maximum, battery.status}};
    // Gives a replay the maximum of 100 to scale to; the 0 and the unknown status only fill the
    // other fields.
    if (!simulated) start.battery = {0, 100, BatteryStatus::unknown};
    switch (model) {
    case BatteryModel::Kind::hold: return BatteryModel::hold(start);
    case BatteryModel::Kind::discharge: return BatteryModel::discharge(start, rate);
    case BatteryModel::Kind::charge: return BatteryModel::charge(start, rate);
    case BatteryModel::Kind::replay: break;
    }
    auto history = std::make_shared<const BatteryHistory>(BatteryHistory::read(std::filesystem::absolute(recording)));
    // Taken before the call below, since `history` is moved from there and the order in which
    // arguments are evaluated isn't fixed.
    const double first = double(history->firstTime());
    return BatteryModel::replay(start, std::move(history), from.value_or(first));
}
