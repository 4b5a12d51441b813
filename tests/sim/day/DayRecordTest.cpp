// The day's record of the true charge, taken from the battery models that ran it.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <vector>

#include "DayRecord.h"

using Point = DayRecord::ChargePoint;
using Span = DayRecord::Span;

// Beside the types, where std::vector's == and gtest look for them.
bool operator==(const Point& a, const Point& b) { return a.time == b.time && std::abs(a.percent - b.percent) < 1e-9; }
// Span ends are compared exactly, so a span here must begin and end on the very second, while a
// percentage above may differ by rounding.
bool operator==(const Span& a, const Span& b) { return a.begin == b.begin && a.end == b.end; }
std::ostream& operator<<(std::ostream& out, const Point& p) { return out << "(" << p.time << ", " << p.percent << ")"; }
std::ostream& operator<<(std::ostream& out, const Span& s) { return out << "[" << s.begin << ", " << s.end << "]"; }

namespace {

TEST(DayRecordTest, AChargeToFullIsALineUpThenFlatWithTheChargingShaded) {
    DayRecord record;
    // From 57 to 100 % is 43 % at 40 % an hour: 43 / 40 * 3600 = 3870 seconds. The charging span
    // ends there, though the record goes on, and it begins at 0 although the starting status says
    // discharging.
    record.recordBattery(BatteryModel::charge({0, {57, 100, BatteryStatus::discharging}}, 40), 0, 7200);
    EXPECT_EQ(record.charge, (std::vector<Point>{{0, 57}, {3870, 100}, {7200, 100}}));
    EXPECT_EQ(record.charging, (std::vector<Span>{{0, 3870}}));
}

TEST(DayRecordTest, AReplayKeepsItsBendsAndJumpsAndItsChargingSpans) {
    const auto recording =
        std::make_shared<const BatteryHistory>(BatteryHistory::parse("1000\t80.000\tdischarging\n"
                                                                     "2000\t70.000\tdischarging\n"
                                                                     "2000\t60.000\tdischarging\n"
                                                                     "2500\t60.000\tcharging\n"
                                                                     "4300\t90.000\tcharging\n"
                                                                     "4400\t90.000\tfully-charged\n",
                                                                     "recording"));
    DayRecord record;
    // Device time 100 plays the recording's 1000; the record stops before its last line.
    record.recordBattery(BatteryModel::replay({100, {0, 100, BatteryStatus::full}}, recording, 1000), 100, 3500);
    // Device time is the recording's less 900, so 2000 becomes 1100. The two lines of that second
    // stay as two points at one time, which is what makes a jump.
    EXPECT_EQ(record.charge,
              (std::vector<Point>{{100, 80}, {1100, 70}, {1100, 60}, {1600, 60}, {3400, 90}, {3500, 90}}));
    EXPECT_EQ(record.charging, (std::vector<Span>{{1600, 3500}})) << "charging until the line that says full";
}

TEST(DayRecordTest, ModelsOneAfterAnotherMakeOneLineAndJoinTheirSpans) {
    DayRecord record;
    // 36 % an hour is 10 % in 1000 seconds, so the next model starts at the charge this one ends
    // on. That one, at 72, goes from 30 to 50 %.
    record.recordBattery(BatteryModel::charge({0, {20, 100, BatteryStatus::charging}}, 36), 0, 1000);
    record.recordBattery(BatteryModel::charge({1000, {30, 100, BatteryStatus::charging}}, 72), 1000, 2000);
    record.recordBattery(BatteryModel::discharge({2000, {50, 100, BatteryStatus::charging}}, 36), 2000, 3000);
    record.recordBattery(BatteryModel::charge({3000, {40, 100, BatteryStatus::charging}}, 36), 3000, 4000);
    // A meeting point of two models stands once, not twice. Charging spans that touch at 1000
    // become one, and the discharge from 2000 to 3000 keeps the later one apart.
    EXPECT_EQ(record.charge, (std::vector<Point>{{0, 20}, {1000, 30}, {2000, 50}, {3000, 40}, {4000, 50}}));
    EXPECT_EQ(record.charging, (std::vector<Span>{{0, 2000}, {3000, 4000}}));
}

TEST(DayRecordTest, EachProcessHasOneBar) {
    DayRecord record;
    record.bar("SpringBoard").samples.push_back({300, 0.57});
    record.bar("Preferences").samples.push_back({400, -1});
    // Asking for a name again gives the bar made the first time, so this repaint joins the sample
    // above and the bars stay in the order they were first asked for.
    record.bar("SpringBoard").repaints.push_back({301, 0.57, 182.4});
    ASSERT_EQ(record.bars.size(), 2u);
    EXPECT_EQ(record.bars[0].process, "SpringBoard");
    EXPECT_EQ(record.bars[0].samples.size(), 1u);
    EXPECT_EQ(record.bars[0].repaints.size(), 1u);
    EXPECT_EQ(record.bars[1].samples[0].reading, -1);
}

}  // namespace
