// The events the device keeps for a watcher that comes back (an event stream
// reconnecting with the last event it saw): the pictures are news only as
// they happen, and never push out what the device's state went through.

#include <gtest/gtest.h>

#include <vector>

#include "DeviceEvents.h"

namespace {

std::vector<std::uint64_t> sequences(const std::vector<DeviceEvent>& events) {
    std::vector<std::uint64_t> found;
    for (const DeviceEvent& event : events) found.push_back(event.sequence);
    return found;
}

TEST(DeviceEventsTest, AWatcherBackAfterManyPicturesGetsEveryOtherEventItMissed) {
    DeviceEvents events;
    std::vector<EventKind> heard;
    events.addListener([&](const DeviceEvent& event) { heard.push_back(event.kind()); });
    events.post(BatteryEvent{{Device::Battery::Source::simulated, 57, 100, BatteryStatus::discharging}});
    const std::uint64_t seen = events.lastSequence();

    std::vector<std::uint64_t> missed;
    const std::size_t pictures = DeviceEvents::keptEvents + 500;
    for (std::size_t i = 1; i <= pictures; ++i) {
        events.post(ScreenEvent{i, "Preferences"});
        if (i % 300 == 0) {
            events.post(ProcessEvent{true, "Preferences", pid_t(i), 1, {}});
            missed.push_back(events.lastSequence());
        }
        if (i % 400 == 0) {
            events.post(BatteryEvent{{Device::Battery::Source::simulated, 57, 100, BatteryStatus::charging}});
            missed.push_back(events.lastSequence());
        }
    }
    EXPECT_EQ(sequences(events.after(seen)), missed);
    // Watchers that are there hear every picture as it comes.
    EXPECT_EQ(std::count(heard.begin(), heard.end(), EventKind::screen), std::ptrdiff_t(pictures));
}

TEST(DeviceEventsTest, OnlyTheLatestEventsAndLogLinesAreKept) {
    DeviceEvents events;
    for (std::size_t i = 0; i < DeviceEvents::keptEvents + 10; ++i) events.post(DayEvent{double(i)});
    for (std::size_t i = 0; i < DeviceEvents::keptLogLines + 10; ++i) events.log("SpringBoard", 42, "line");
    EXPECT_EQ(events.after(0).size(), DeviceEvents::keptEvents);
    EXPECT_EQ(events.after(0).front().kind(), EventKind::log) << "the log lines pushed the day's events out";
    EXPECT_EQ(events.logLines(0).size(), DeviceEvents::keptLogLines);
    EXPECT_EQ(events.logLines(0).back().sequence, events.lastSequence());
}

}  // namespace
