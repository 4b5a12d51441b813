// The day's record of a lock, with no host behind it: the bar's samples held
// back through the lock, and a record asked for while the device sleeps.

#include <gtest/gtest.h>

#include <vector>

#include "DayRecorder.h"

namespace {

std::vector<double> sampleTimes(const DayRecord& record) {
    std::vector<double> times;
    for (const auto& sample : record.bars.at(0).samples) times.push_back(sample.time);
    return times;
}

TEST(DayRecorderTest, ALockHoldsTheSamplesBackToItsWakeAndNoneShowsBeforeIt) {
    DayRecorder day(WallClock{});
    day.barReported("SpringBoard", 100, 0, 0.9, 1, 320);
    day.locked(400, 1300);
    // Asked for while the device sleeps: the lock so far, and no wake-up sample yet.
    const DayRecord asleep = day.record(0, 800);
    EXPECT_EQ(sampleTimes(asleep), (std::vector<double>{300}));
    ASSERT_EQ(asleep.locked.size(), 1u);
    EXPECT_EQ(asleep.locked[0].begin, 400);
    EXPECT_EQ(asleep.locked[0].end, 800);

    // The wake-up sample repainted the bar; the next sample is on the bar's own schedule.
    EXPECT_TRUE(day.barReported("SpringBoard", 100, 1300, 0.8, 2, 320));
    const DayRecord woken = day.record(0, 1800);
    EXPECT_EQ(sampleTimes(woken), (std::vector<double>{300, 1300, 1500, 1800}));
    ASSERT_EQ(woken.bars[0].repaints.size(), 2u);
    EXPECT_EQ(woken.bars[0].repaints[1].time, 1300);
    EXPECT_EQ(woken.locked[0].end, 1300);
    // A record from after the lock leaves it out.
    EXPECT_TRUE(day.record(1400, 1800).locked.empty());
}

}  // namespace
