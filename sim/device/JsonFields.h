#pragma once
#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <string_view>

#include "BatteryStatus.h"

// The fields of one JSON object, each checked as it is read: the one checker
// behind the live device's request bodies and the battery model the device
// folder keeps. Every check throws Error with a message that names the field
// and says what it takes; nothing else escapes.
class JsonFields {
public:
    struct Error : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // `what` names the object in messages: "the request body", "the model's
    // start". Error when `object` is no JSON object.
    JsonFields(const nlohmann::json& object, std::string what);

    bool has(std::string_view name) const { return object_.contains(name); }
    // Error for a field not named here.
    void only(std::initializer_list<std::string_view> names) const;
    // only(), and Error for a named field that is missing.
    void exactly(std::initializer_list<std::string_view> names) const;

    // Each gives the field's value; Error when it is missing or not of its kind.
    double finiteNumber(const std::string& name) const;
    // A battery's charge or maximum: a whole number from 0 to Device::largestCapacity.
    long long capacity(const std::string& name) const;
    // A whole number from 0 to `largest`.
    std::uint64_t wholeNumber(const std::string& name, std::uint64_t largest) const;
    // A text that is not empty.
    std::string text(const std::string& name) const;
    BatteryStatus status(const std::string& name) const;
    // A field that takes only true: {"none": true}.
    void isTrue(const std::string& name) const;

    [[noreturn]] static void refuse(const std::string& message);

private:
    const nlohmann::json& field(const std::string& name) const;

    const nlohmann::json& object_;
    const std::string what_;
};
