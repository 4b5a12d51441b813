#include "iokit/IOPowerSources.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "support/TemporaryDevice.h"

namespace {

using Attributes = std::map<std::string, std::string>;  // attribute file -> content
using Entries = std::map<std::string, Attributes>;      // entry name -> attributes

struct Source {
    std::string name;
    std::optional<long long> current, maximum;
    bool operator==(const Source&) const = default;
};

std::optional<long long> number(CFDictionaryRef description, const char* key) {
    CFTypeRef value = CFDictionaryGetValue(description, CFSTR(key));
    long long result = 0;
    if (!value || !CFNumberGetValue(static_cast<CFNumberRef>(value), kCFNumberSInt64Type, &result)) return std::nullopt;
    return result;
}

// Reads every source through the public calls, releasing what it copied.
std::vector<Source> readSources() {
    std::vector<Source> sources;
    CFTypeRef info = IOPSCopyPowerSourcesInfo();
    CFArrayRef list = IOPSCopyPowerSourcesList(info);
    for (CFIndex i = 0; i < CFArrayGetCount(list); ++i) {
        CFDictionaryRef description = IOPSGetPowerSourceDescription(info, CFArrayGetValueAtIndex(list, i));
        EXPECT_NE(description, nullptr);
        if (!description) continue;
        sources.push_back({CFStringGetCStringPtr(static_cast<CFStringRef>(CFDictionaryGetValue(description, CFSTR(kIOPSNameKey)))),
                           number(description, kIOPSCurrentCapacityKey), number(description, kIOPSMaxCapacityKey)});
    }
    CFRelease(list);
    CFRelease(info);
    return sources;
}

Attributes battery(Attributes extra = {}) {
    Attributes attributes{{"type", "Battery\n"}, {"status", "Discharging\n"}};
    for (auto& [key, value] : extra) attributes[key] = value;
    return attributes;
}

struct Case {
    const char* name;
    Entries entries;
    std::vector<Source> expected;
};

class PowerSupplyTest : public ::testing::TestWithParam<Case> {};

TEST_P(PowerSupplyTest, DescribesTheSystemBatteries) {
    TemporaryDevice device;
    std::filesystem::create_directories(device.path("/sys/class/power_supply"));
    for (const auto& [entry, attributes] : GetParam().entries)
        for (const auto& [attribute, content] : attributes)
            device.write("/sys/class/power_supply/" + entry + "/" + attribute, content);
    EXPECT_EQ(readSources(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, PowerSupplyTest,
    ::testing::Values(
        Case{"charge_family", {{"BAT0", battery({{"charge_now", "2850000\n"}, {"charge_full", "5000000\n"}})}},
             {{"BAT0", 2850000, 5000000}}},
        Case{"energy_family", {{"BAT0", battery({{"energy_now", "30\n"}, {"energy_full", "60\n"}})}}, {{"BAT0", 30, 60}}},
        Case{"capacity_percent", {{"BAT0", battery({{"capacity", "57\n"}})}}, {{"BAT0", 57, 100}}},
        Case{"families_are_not_mixed",
             {{"BAT0", battery({{"charge_now", "5\n"}, {"energy_full", "60\n"}, {"capacity", "42\n"}})}},
             {{"BAT0", 42, 100}}},
        Case{"above_full_is_passed_on", {{"BAT0", battery({{"charge_now", "105\n"}, {"charge_full", "100\n"}})}},
             {{"BAT0", 105, 100}}},
        Case{"malformed_values_are_left_out",
             {{"BAT0", battery({{"charge_now", "12abc\n"}, {"charge_full", "100\n"}, {"capacity", "\n"}})}},
             {{"BAT0", std::nullopt, std::nullopt}}},
        Case{"mains_and_absent_and_device_batteries_are_skipped",
             {{"AC", {{"type", "Mains\n"}, {"online", "1\n"}}},
              {"BAT1", battery({{"present", "0\n"}, {"capacity", "10\n"}})},
              {"hidpp_battery_0", battery({{"scope", "Device\n"}, {"capacity", "90\n"}})}},
             {}},
        Case{"system_batteries_first_then_by_name",
             {{"acme_ups", battery({{"capacity", "1\n"}})},
              {"CMB0", battery({{"capacity", "2\n"}})},
              {"BAT1", battery({{"capacity", "3\n"}})},
              {"BAT0", battery({{"capacity", "4\n"}})}},
             {{"BAT0", 4, 100}, {"BAT1", 3, 100}, {"CMB0", 2, 100}, {"acme_ups", 1, 100}}},
        Case{"no_entries", {}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IOPowerSourcesTest, MissingFolderMeansNoPowerSource) {
    TemporaryDevice device;
    EXPECT_TRUE(readSources().empty());
}

TEST(IOPowerSourcesTest, UnknownHandlesAndSnapshotsHaveNoDescription) {
    TemporaryDevice device;
    device.addBattery("BAT0", 1, 2);
    CFTypeRef info = IOPSCopyPowerSourcesInfo();
    EXPECT_EQ(IOPSGetPowerSourceDescription(info, CFSTR("BAT0")), nullptr);  // same text, not its handle
    EXPECT_EQ(IOPSGetPowerSourceDescription(nullptr, nullptr), nullptr);
    CFArrayRef list = IOPSCopyPowerSourcesList(nullptr);
    EXPECT_EQ(CFArrayGetCount(list), 0);
    CFRelease(list);
    CFRelease(info);
}

}  // namespace
