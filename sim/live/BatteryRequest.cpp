/*
 * Turns a client's JSON body into a checked change and carries it out on the live device. Reading
 * comes first and touches no device: the presence of a model key sends the body to one parser,
 * anything else to the other, and whatever fits neither form ends in a thrown Error. What was read
 * is held as one of two variant alternatives, and the later step branches on which one is there,
 * answering with the battery as it stands afterwards.
 */
#include "BatteryRequest.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string_view>

#include "BatteryModelChange.h"
#include "Device.h"
#include "LiveDevice.h"

namespace {

using nlohmann::json;

[[noreturn]] void refuse(const std::string& message) { throw BatteryRequest::Error(message); }

// Refuses fields other than those named.
void onlyFields(const json& object, std::initializer_list<std::string_view> names) {
    for (const auto& item : object.items())
        if (std::find(names.begin(), names.end(), item.key()) == names.end())
            refuse("unknown field \"" + item.key() + "\"");
}

// Whole numbers count too, so 5 is read as 5.0. Only the type and finiteness are checked here: a
// negative or huge rate gets through this function.
double finiteNumber(const json& object, const std::string& name) {
    auto field = object.find(name);
    if (field == object.end()) refuse("\"" + name + "\" is missing");
    if (!field->is_number()) refuse("\"" + name + "\" is not a number");
    const double value = field->get<double>();
    if (!std::isfinite(value)) refuse("\"" + name + "\" is not a finite number");
    return value;
}

// A charge or a maximum as a battery reports them: 0 to 2^31 - 1.
long long capacity(const json& object, const std::string& name) {
    auto field = object.find(name);
    if (field == object.end()) refuse("\"" + name + "\" is missing");
    constexpr long long largest = std::numeric_limits<std::int32_t>::max();
    const std::string range = "\"" + name + "\" takes a whole number from 0 to " + std::to_string(largest);
    // The JSON library holds a parsed number without a minus sign as unsigned. The comparison is
    // made in unsigned 64 bits before the conversion, so 2147483647 passes and 2147483648 is
    // refused, and no larger value can wrap to a negative one.
    if (field->is_number_unsigned()) {
        if (field->get<std::uint64_t>() > std::uint64_t(largest)) refuse(range);
        return field->get<long long>();
    }
    // The library's integer test is true for unsigned values as well, so this has to follow the
    // unsigned branch. Parsed text gets here by its minus sign: -1 is refused, -0 is taken as 0.
    if (field->is_number_integer()) {
        if (field->get<long long>() < 0) refuse(range);
        return field->get<long long>();
    }
    // Numbers written as fractions end here even when their value is whole: 50.0 is refused like
    // 50.5, as are strings and null.
    refuse(range);
}

// The field must be present, since at() throws the library's own exception for a missing key;
// callers test for it first. False is refused rather than read as the key being left out.
void requireTrue(const json& object, const std::string& name) {
    if (object.at(name) != true) refuse("\"" + name + "\" takes only true");
}

std::string status(const json& object) {
    const auto& statuses = Device::batteryStatuses();
    const json& field = object.at("status");
    if (field.is_string() && std::find(statuses.begin(), statuses.end(), field.get<std::string>()) != statuses.end())
        return field.get<std::string>();
    std::string known;
    for (const auto& name : statuses) known += (known.empty() ? "\"" : ", \"") + name + "\"";
    refuse("\"status\" takes one of " + known);
}

BatteryRequest::Run run(const json& object) {
    BatteryRequest::Run run;
    if (object.contains("replay")) {
        onlyFields(object, {"replay", "from"});
        const json& name = object.at("replay");
        if (!name.is_string() || name.get<std::string>().empty())
            refuse("\"replay\" takes the name of an offered recording");
        run.kind = BatteryModel::Kind::replay;
        run.recording = name.get<std::string>();
        if (object.contains("from")) run.from = finiteNumber(object, "from");
        return run;
    }
    // A replay has returned by now, so one field is all that is left to allow. {"discharge": 5,
    // "charge": 3} has two and is refused, as is a model key beside "current" or "status".
    if (object.size() != 1) refuse("give one of {\"discharge\": N}, {\"charge\": M} or {\"hold\": true} alone");
    if (object.contains("hold")) {
        requireTrue(object, "hold");
        return run;
    }
    // The caller passes only objects with a model key, so a lone field that is neither "hold" nor
    // "discharge" must be "charge".
    run.kind = object.contains("discharge") ? BatteryModel::Kind::discharge : BatteryModel::Kind::charge;
    run.rate = finiteNumber(object, run.kind == BatteryModel::Kind::discharge ? "discharge" : "charge");
    return run;
}

BatteryChange fixed(const json& object) {
    onlyFields(object, {"current", "max", "status", "none", "host"});
    // Either key alone selects the charge form, so {"current": 40} gets as far as capacity(),
    // which then reports that "max" is missing.
    const bool charge = object.contains("current") || object.contains("max");
    const int choices = int(charge) + int(object.contains("none")) + int(object.contains("host"));
    if (choices > 1) refuse("give one of {\"current\", \"max\"}, {\"none\": true} or {\"host\": true}");
    BatteryChange change;
    if (object.contains("none") || object.contains("host")) {
        if (object.contains("status")) refuse("\"status\" goes with a simulated battery's charge");
        change.kind = object.contains("none") ? BatteryChange::Kind::none : BatteryChange::Kind::host;
        requireTrue(object, change.kind == BatteryChange::Kind::none ? "none" : "host");
        return change;
    }
    if (object.contains("status")) change.status = status(object);
    if (!charge) {
        if (!change.status) refuse("give {\"current\", \"max\"}, {\"status\"}, {\"none\": true} or {\"host\": true}");
        change.kind = BatteryChange::Kind::status;
        return change;
    }
    change.current = capacity(object, "current");
    change.maximum = capacity(object, "max");
    return change;
}

}  // namespace

BatteryRequest BatteryRequest::read(const json& body) {
    if (!body.is_object()) refuse("the battery is a JSON object");
    // Model keys are looked for before the fixed ones, so a mixed body such as {"hold": true,
    // "current": 40} goes to run(), whose field checks refuse it.
    for (const char* model : {"discharge", "charge", "hold", "replay"})
        if (body.contains(model)) return {run(body)};
    return {fixed(body)};
}

json BatteryRequest::applyTo(LiveDevice& device) const {
    if (const auto* fixedChange = std::get_if<BatteryChange>(&change)) {
        device.changeBattery(*fixedChange);
        return device.battery();
    }
    const Run& asked = std::get<Run>(change);
    BatteryModelChange model{.kind = asked.kind, .rate = asked.rate, .from = asked.from};
    // The name is resolved before the device is asked to run anything, so an exception from the
    // lookup leaves the battery as it was.
    if (asked.kind == BatteryModel::Kind::replay) model.recording = LiveDevice::recordingNamed(asked.recording);
    device.runBatteryModel(model);
    json answer = device.battery();
    answer["model"] = device.batteryModel();
    return answer;
}
