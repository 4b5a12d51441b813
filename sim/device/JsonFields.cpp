/*
 * Reads the fields of one JSON object and turns each mismatch into an Error through refuse(). The
 * typed readers fetch their value with field(), which refuses a missing name, and check its kind
 * before converting it. The object is held by reference, so it must outlive the checker.
 */
#include "JsonFields.h"

#include <algorithm>
#include <cmath>

#include "Device.h"

JsonFields::JsonFields(const nlohmann::json& object, std::string what) : object_(object), what_(std::move(what)) {
    if (!object_.is_object()) refuse(what_ + " is not a JSON object");
}

void JsonFields::refuse(const std::string& message) { throw Error(message); }

void JsonFields::only(std::initializer_list<std::string_view> names) const {
    for (const auto& item : object_.items())
        if (std::find(names.begin(), names.end(), item.key()) == names.end())
            refuse(what_ + " has an unknown field \"" + item.key() + "\"");
}

void JsonFields::exactly(std::initializer_list<std::string_view> names) const {
    // Unknown names are refused first, so an object with both an extra and a missing field is
    // reported for the extra one.
    only(names);
    for (std::string_view name : names) field(std::string(name));
}

const nlohmann::json& JsonFields::field(const std::string& name) const {
    auto found = object_.find(name);
    if (found == object_.end()) refuse(what_ + " has no \"" + name + "\"");
    return *found;
}

double JsonFields::finiteNumber(const std::string& name) const {
    const nlohmann::json& value = field(name);
    // The kind is tested before the conversion, because get<double>() on a text would throw the
    // JSON library's own exception instead of Error.
    if (!value.is_number() || !std::isfinite(value.get<double>())) refuse("\"" + name + "\" is not a finite number");
    return value.get<double>();
}

long long JsonFields::capacity(const std::string& name) const {
    return static_cast<long long>(wholeNumber(name, std::uint64_t(Device::largestCapacity)));
}

std::uint64_t JsonFields::wholeNumber(const std::string& name, std::uint64_t largest) const {
    const nlohmann::json& value = field(name);
    // The JSON library reads a non-negative whole number as unsigned; one built
    // in code (a flow's YAML value) may be a signed one that is not negative.
    const bool whole = value.is_number_unsigned() || (value.is_number_integer() && value.get<long long>() >= 0);
    // A parsed 3.0 is refused, since the library holds it as a floating-point number. A -1 fails
    // the sign test above, before the unsigned conversion could turn it into a huge value.
    if (!whole || value.get<std::uint64_t>() > largest)
        refuse("\"" + name + "\" takes a whole number from 0 to " + std::to_string(largest));
    return value.get<std::uint64_t>();
}

std::string JsonFields::text(const std::string& name) const {
    const nlohmann::json& value = field(name);
    if (!value.is_string() || value.get<std::string>().empty()) refuse("\"" + name + "\" is not a text");
    return value.get<std::string>();
}

BatteryStatus JsonFields::status(const std::string& name) const {
    const nlohmann::json& value = field(name);
    // A value that is no string becomes nullopt too, so a wrong kind and an unknown name get the
    // same message.
    const auto status = value.is_string() ? batteryStatusNamed(value.get<std::string>()) : std::nullopt;
    if (!status) refuse("\"" + name + "\" takes one of " + batteryStatusList());
    return *status;
}

void JsonFields::isTrue(const std::string& name) const {
    // JSON values of different types compare unequal, so 1 and "true" are refused as well as
    // false.
    if (field(name) != true) refuse("\"" + name + "\" takes only true");
}
