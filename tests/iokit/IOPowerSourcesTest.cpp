/*
 * Checks the power-source calls against power_supply folders built under a temporary root. The
 * tests write attribute files, and readSources takes a snapshot, walks its list of handles and
 * turns each description into a plain Source that compares with ==. Separate suites cover which
 * entries count and in what order, what kinds of file serve as an attribute, and, through inotify,
 * which files a sample opens. The calls are given no path, so a TemporaryDevice must be alive
 * whenever a snapshot is taken.
 */
#include "iokit/IOPowerSources.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <map>
#include <set>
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

// Gives nullopt both for a missing key and for a number that does not convert to 64 bits. The
// value is borrowed from the dictionary, so it is not released here.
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
        // The handle and the description are borrowed: info and list must stay unreleased until
        // the name and numbers have been copied into sources.
        CFDictionaryRef description = IOPSGetPowerSourceDescription(info, CFArrayGetValueAtIndex(list, i));
        // An ASSERT would return without a value, which this function cannot do; continuing also
        // lets the releases below run.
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
    // Assignment lets extra replace a default: passing a "status" entry changes it, while insert
    // would keep "Discharging".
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
    // Created even when a case has no entries, so no_entries tests an empty folder;
    // MissingFolderMeansNoPowerSource tests an absent one.
    std::filesystem::create_directories(device.path("/sys/class/power_supply"));
    for (const auto& [entry, attributes] : GetParam().entries)
        for (const auto& [attribute, content] : attributes)
            device.write("/sys/class/power_supply/" + entry + "/" + attribute, content);
    EXPECT_EQ(readSources(), GetParam().expected);
}

// A family counts only with both its files: charge_now and energy_full alone leave BAT0 on its
// capacity, 42 of 100. A malformed value is left out rather than cut, so "12abc" does not become
// 12, and the battery is still listed without numbers. The expected order matters, since whole
// vectors are compared.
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

// What stands in an attribute's place: only a regular file, or a link to one,
// is read, at most one short line of it, and nothing waits.
struct KindCase {
    const char* name;
    std::function<void(const std::filesystem::path& attribute)> make;
    std::optional<long long> current;
};

class AttributeKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(AttributeKindTest, OnlyShortRegularFilesAreRead) {
    TemporaryDevice device;
    device.write("/sys/class/power_supply/BAT0/type", "Battery\n");
    device.write("/sys/class/power_supply/BAT0/charge_full", "100\n");
    // The writes above have already made the BAT0 folder, and charge_now does not exist yet, so
    // make is free to create anything in its place.
    GetParam().make(device.path("/sys/class/power_supply/BAT0/charge_now"));
    const auto sources = readSources();
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].current, GetParam().current);
}

void writeFile(const std::filesystem::path& file, const std::string& content) {
    // The temporary stream closes at the end of the statement, so the content is in the file
    // before anything reads it.
    std::ofstream(file, std::ios::binary) << content;
}

// The 80 digits must give no value, not a number made from the part that was read. The FIFO has no
// writer and /dev/zero has neither a line end nor a file end, so waiting for either would hang the
// test.
INSTANTIATE_TEST_SUITE_P(
    Kinds, AttributeKindTest,
    ::testing::Values(
        KindCase{"regular_file", [](const auto& file) { writeFile(file, "57\n"); }, 57},
        KindCase{"first_line_of_a_longer_file",
                 [](const auto& file) { writeFile(file, "57\n" + std::string(100000, 'x')); }, 57},
        KindCase{"link_to_a_regular_file",
                 [](const auto& file) {
                     writeFile(file.parent_path() / "elsewhere", "58\n");
                     std::filesystem::create_symlink("elsewhere", file);
                 },
                 58},
        KindCase{"line_too_long", [](const auto& file) { writeFile(file, std::string(80, '1') + "\n"); }, std::nullopt},
        KindCase{"fifo", [](const auto& file) { mkfifo(file.c_str(), 0644); }, std::nullopt},
        KindCase{"link_to_dev_zero", [](const auto& file) { std::filesystem::create_symlink("/dev/zero", file); },
                 std::nullopt},
        KindCase{"folder", [](const auto& file) { std::filesystem::create_directory(file); }, std::nullopt},
        KindCase{"dangling_link", [](const auto& file) { std::filesystem::create_symlink("nowhere", file); },
                 std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

// The files a sample opens, seen by inotify: only those of the family it uses.
struct FamilyCase {
    const char* name;
    Attributes attributes;
    std::set<std::string> opened;
};

class FamilyFilesTest : public ::testing::TestWithParam<FamilyCase> {};

TEST_P(FamilyFilesTest, ASampleOpensOnlyTheFilesOfTheFamilyItUses) {
    TemporaryDevice device;
    for (const auto& [attribute, content] : GetParam().attributes)
        device.write("/sys/class/power_supply/BAT0/" + attribute, content);
    // Non-blocking, so the read loop below ends with an error once the queue is empty instead of
    // waiting. The watch is added after the files are written, which keeps the test's own opens
    // out of the result.
    const int watcher = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watcher, 0);
    ASSERT_GE(inotify_add_watch(watcher, device.path("/sys/class/power_supply/BAT0").c_str(), IN_OPEN), 0);
    readSources();

    std::set<std::string> opened;
    // The records are read in place through a cast pointer, so the buffer needs the alignment of
    // inotify_event.
    alignas(inotify_event) char events[4096];
    ssize_t length;
    while ((length = read(watcher, events, sizeof events)) > 0)
        for (char* at = events; at < events + length;) {
            const auto* event = reinterpret_cast<const inotify_event*>(at);
            // Events about the watched folder itself, such as opening it to list it, carry no
            // name.
            if (event->len > 0) opened.insert(event->name);
            // Records vary in size: len counts the name together with its padding, so the next
            // header follows directly.
            at += sizeof(inotify_event) + event->len;
        }
    close(watcher);
    EXPECT_EQ(opened, GetParam().opened);
}

// Files of an unused family exist but must stay unopened, as energy_now in the first case. A
// failed open raises no event, so trying the absent charge_full in the last case would not show.
INSTANTIATE_TEST_SUITE_P(
    Families, FamilyFilesTest,
    ::testing::Values(
        FamilyCase{"charge",
                   battery({{"charge_now", "5\n"}, {"charge_full", "10\n"}, {"energy_now", "1\n"},
                            {"energy_full", "2\n"}, {"capacity", "50\n"}}),
                   {"type", "charge_now", "charge_full", "status"}},
        FamilyCase{"energy", battery({{"energy_now", "1\n"}, {"energy_full", "2\n"}, {"capacity", "50\n"}}),
                   {"type", "energy_now", "energy_full", "status"}},
        FamilyCase{"capacity_after_a_half_charge_family",
                   battery({{"charge_now", "5\n"}, {"capacity", "50\n"}}),
                   {"type", "charge_now", "capacity", "status"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(IOPowerSourcesTest, MissingFolderMeansNoPowerSource) {
    TemporaryDevice device;
    EXPECT_TRUE(readSources().empty());
}

TEST(IOPowerSourcesTest, UnknownHandlesAndSnapshotsHaveNoDescription) {
    TemporaryDevice device;
    device.addBattery("BAT0", 1, 2);
    CFTypeRef info = IOPSCopyPowerSourcesInfo();
    // Handles are matched by identity, so an equal string made here finds nothing.
    EXPECT_EQ(IOPSGetPowerSourceDescription(info, CFSTR("BAT0")), nullptr);  // same text, not its handle
    EXPECT_EQ(IOPSGetPowerSourceDescription(nullptr, nullptr), nullptr);
    // A null snapshot gives an empty list rather than null, and the caller still has to release
    // it.
    CFArrayRef list = IOPSCopyPowerSourcesList(nullptr);
    EXPECT_EQ(CFArrayGetCount(list), 0);
    CFRelease(list);
    CFRelease(info);
}

}  // namespace
