// The day's record as the hosts tell of their bars: each sample and each
// repaint stands at the device time its host gave, whatever drew the bar; and
// the spans the device slept through.

#include <gtest/gtest.h>

#include <vector>

#include "DayRecorder.h"

namespace {

std::vector<double> timesOf(const auto& entries) {
    std::vector<double> times;
    for (const auto& entry : entries) times.push_back(entry.time);
    return times;
}

TEST(DayRecorderTest, SamplesAndRepaintsStandWhereTheHostsPutThem) {
    DayRecorder day;
    day.batteryFrom(0, BatteryModel::hold({0, {57, 100, BatteryStatus::discharging}}));
    EXPECT_TRUE(day.barReported("SpringBoard", 100, 0, 0.57, 1, 320)) << "made and drawn";
    day.barSampled("SpringBoard", 100, 300, 0.57);
    EXPECT_FALSE(day.barReported("SpringBoard", 100, 300, 0.57, 1, 320)) << "sampled, not drawn again";
    // The screen turned between two samples: drawn again at its new width.
    EXPECT_TRUE(day.barReported("SpringBoard", 100, 450, 0.57, 2, 568));
    day.barSampled("SpringBoard", 100, 600, 0.62);
    EXPECT_TRUE(day.barReported("SpringBoard", 100, 600, 0.62, 3, 568));
    day.barSampled("SpringBoard", 100, 900, 0.62);

    const DayRecord record = day.record(0, 1000);
    ASSERT_EQ(record.bars.size(), 1u);
    const DayRecord::BarLife& bar = record.bars[0];
    EXPECT_EQ(timesOf(bar.repaints), (std::vector<double>{0, 450, 600}));
    EXPECT_DOUBLE_EQ(bar.repaints[1].width, 0.57 * 568);
    EXPECT_EQ(timesOf(bar.samples), (std::vector<double>{300, 600, 900}));
    EXPECT_DOUBLE_EQ(bar.samples[1].reading, 0.62);
    // A part of the day holds what lies in it.
    EXPECT_EQ(timesOf(day.record(500, 1000).bars[0].samples), (std::vector<double>{600, 900}));
}

TEST(DayRecorderTest, ASampleBelongsToTheBarThatIsThereInItsProcess) {
    DayRecorder day;
    day.barSampled("SpringBoard", 100, 300, 0.5);  // before any report: no bar to give it to
    day.barReported("SpringBoard", 100, 400, 0.5, 1, 320);
    day.barSampled("SpringBoard", 100, 700, 0.5);
    day.barGone("SpringBoard", 800);
    day.barSampled("SpringBoard", 100, 1000, 0.5);  // the old process's timer, after its bar went
    // The home screen started again: a bar of its own.
    day.barReported("SpringBoard", 200, 900, 0.4, 1, 320);
    day.barSampled("SpringBoard", 200, 1200, 0.4);

    const DayRecord record = day.record(0, 1300);
    ASSERT_EQ(record.bars.size(), 1u) << "one chart line a process";
    EXPECT_EQ(timesOf(record.bars[0].samples), (std::vector<double>{700, 1200}));
    EXPECT_EQ(timesOf(record.bars[0].repaints), (std::vector<double>{400, 900}));
}

TEST(DayRecorderTest, ALockShowsAsFarAsTheRecordReachesAndOnlyInTheRecordsItOverlaps) {
    DayRecorder day;
    day.barReported("SpringBoard", 100, 100, 0.9, 1, 320);
    day.barSampled("SpringBoard", 100, 300, 0.9);
    day.locked(400, 1300);
    // Asked for while the device sleeps: the lock so far, no sample in it.
    const DayRecord asleep = day.record(0, 800);
    EXPECT_EQ(timesOf(asleep.bars[0].samples), (std::vector<double>{300}));
    ASSERT_EQ(asleep.locked.size(), 1u);
    EXPECT_EQ(asleep.locked[0].begin, 400);
    EXPECT_EQ(asleep.locked[0].end, 800);

    // The host's timer fired once on waking, then kept its own schedule.
    day.barSampled("SpringBoard", 100, 1300, 0.8);
    EXPECT_TRUE(day.barReported("SpringBoard", 100, 1300, 0.8, 2, 320));
    day.barSampled("SpringBoard", 100, 1500, 0.8);
    const DayRecord woken = day.record(0, 1800);
    EXPECT_EQ(timesOf(woken.bars[0].samples), (std::vector<double>{300, 1300, 1500}));
    ASSERT_EQ(woken.locked.size(), 1u);
    EXPECT_EQ(woken.locked[0].end, 1300);
    EXPECT_EQ(day.record(500, 1800).locked[0].begin, 500) << "clipped to the record's start";
    EXPECT_TRUE(day.record(1400, 1800).locked.empty());
    day.locked(1600, 1600);
    EXPECT_EQ(day.record(0, 1800).locked.size(), 1u) << "a lock of no time is none";
}

}  // namespace
