/*
 * Checks the view that turns the charge of the first power source into a fraction, keeps it in
 * lastReading and requests a redraw when it moves far enough. Batteries are written to the
 * temporary device before the view is created, because creation already takes a reading. A test
 * then swaps the batteries and either calls batteryLevelChanged() or runs the virtual clock until
 * the view's timer samples. A failed reading shows up as a level of -1.
 */
#include "QuorvelView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "SettingsFixture.h"
#include "foundation/NSLog.h"

namespace {

struct Battery {
    long long current, maximum;
};

class QuorvelViewTest : public SettingsFixture {
protected:
    // Replaces the device's power sources: BAT0, BAT1, … in order; none for an empty list.
    void setBatteries(const std::vector<Battery>& batteries) {
        // Clearing the whole directory keeps a shorter list from leaving an old BAT1 behind. It is
        // created again so that an empty list means a directory without sources, not a missing
        // directory.
        std::filesystem::remove_all(device.path("/sys/class/power_supply"));
        std::filesystem::create_directories(device.path("/sys/class/power_supply"));
        int index = 0;
        for (const Battery& battery : batteries)
            device.addBattery("BAT" + std::to_string(index++), battery.current, battery.maximum);
    }

    std::shared_ptr<QuorvelView> makeView() {
        auto view = QuorvelView::alloc();
        // A non-fatal check, because gtest's ASSERT macros cannot be used in a function that
        // returns a value.
        EXPECT_EQ(view->initWithFrame(CGRectMake(0, 0, 320, 2)), view.get());
        return view;
    }
};

struct LevelCase {
    const char* name;
    std::vector<Battery> batteries;
    double level;
    std::vector<std::string> log;
};

class BatteryLevelTest : public QuorvelViewTest, public ::testing::WithParamInterface<LevelCase> {};

TEST_P(BatteryLevelTest, ReadsTheFirstPowerSource) {
    setBatteries(GetParam().batteries);
    auto view = makeView();

    // Capturing starts after creation, whose own reading could otherwise add a second error line
    // in the case without a power source.
    NSLogCapture log;
    EXPECT_DOUBLE_EQ(view->batteryLevel(), GetParam().level);
    EXPECT_EQ(log.lines(), GetParam().log);
    EXPECT_DOUBLE_EQ(view->lastReading, GetParam().level);
}

// 57 of 100 gives 0.57. A missing source and a zero maximum both give -1, but only the missing
// source is logged.
INSTANTIATE_TEST_SUITE_P(
    Sources, BatteryLevelTest,
    ::testing::Values(LevelCase{"fraction", {{57, 100}}, 0.57, {}},
                      LevelCase{"above_full_is_not_clamped", {{105, 100}}, 1.05, {}},
                      LevelCase{"only_the_first_source_counts", {{57, 100}, {10, 100}}, 0.57, {}},
                      LevelCase{"empty", {{0, 100}}, 0.0, {}},
                      LevelCase{"no_power_source", {}, -1.0, {"Error in CFArrayGetCount"}},
                      LevelCase{"zero_maximum_is_a_failed_reading", {{0, 0}}, -1.0, {}},
                      LevelCase{"zero_maximum_with_charge", {{5, 0}}, -1.0, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuorvelViewTest, CreationReadsOnceClearsTheBackgroundAndRequestsNoRedraw) {
    setBatteries({{57, 100}});
    auto view = makeView();
    EXPECT_DOUBLE_EQ(view->lastReading, 0.57);
    // The first reading leaves the redraw count at 0, so the other tests can count from there.
    EXPECT_EQ(view->displayRequestCount(), 0u);
    ASSERT_NE(view->backgroundColor(), nullptr);
    EXPECT_EQ(CGColorGetAlpha(view->backgroundColor()->CGColor()), 0.0);
    EXPECT_EQ(view->frame(), CGRectMake(0, 0, 320, 2));
}

struct ChangeCase {
    const char* name;
    double lastReading;
    std::vector<Battery> batteries;  // empty: no power source
    double expected;
    bool redrawn;
};

class BatteryLevelChangedTest : public QuorvelViewTest, public ::testing::WithParamInterface<ChangeCase> {};

TEST_P(BatteryLevelChangedTest, AcceptsOnlyChangesAboveOneHundredth) {
    setBatteries({{50, 100}});
    auto view = makeView();
    // Overwrites the 0.5 read at creation, so that the table alone sets the distance to the next
    // reading.
    view->lastReading = GetParam().lastReading;
    setBatteries(GetParam().batteries);

    view->batteryLevelChanged();
    EXPECT_DOUBLE_EQ(view->lastReading, GetParam().expected);
    EXPECT_EQ(view->displayRequestCount(), GetParam().redrawn ? 1u : 0u);
}

// 0.805 is 0.005 away from 0.8 and is dropped. 0.8 - 0.79 comes out slightly above 0.01 in double
// and is accepted, while 0.02 - 0.01 is exactly 0.01 and is dropped, so the comparison is strict.
INSTANTIATE_TEST_SUITE_P(
    Readings, BatteryLevelChangedTest,
    ::testing::Values(ChangeCase{"half_a_hundredth_is_dropped", 0.8, {{805, 1000}}, 0.8, false},
                      ChangeCase{"just_over_a_hundredth_is_accepted", 0.8, {{79, 100}}, 0.79, true},
                      ChangeCase{"exactly_a_hundredth_is_dropped", 0.02, {{1, 100}}, 0.02, false},
                      ChangeCase{"rising_is_accepted", 0.5, {{60, 100}}, 0.6, true},
                      ChangeCase{"a_failed_reading_replaces_a_good_one", 0.8, {}, -1.0, true},
                      ChangeCase{"a_good_reading_replaces_a_failed_one", -1.0, {{79, 100}}, 0.79, true},
                      ChangeCase{"zero_maximum_after_a_failure_is_dropped", -1.0, {{0, 0}}, -1.0, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(QuorvelViewTest, TheViewSamplesEveryThreeHundredSecondsForAsLongAsTheProcessRuns) {
    setBatteries({{80, 100}});
    std::weak_ptr<QuorvelView> watched;
    {
        auto view = makeView();
        // Only a weak reference leaves this block, so whatever keeps the view alive afterwards is
        // not the test.
        watched = view;
    }
    auto& loop = NSRunLoop::mainRunLoop();
    setBatteries({{50, 100}});
    loop.runForSeconds(299);
    ASSERT_FALSE(watched.expired()) << "the timer keeps the view alive";
    EXPECT_DOUBLE_EQ(watched.lock()->lastReading, 0.8);
    loop.runForSeconds(1);
    EXPECT_DOUBLE_EQ(watched.lock()->lastReading, 0.5);
    EXPECT_EQ(watched.lock()->displayRequestCount(), 1u);

    setBatteries({{20, 100}});
    // A second full interval shows that the timer repeats: 0.5 falls to 0.2 and the redraw count
    // goes from 1 to 2.
    loop.runForSeconds(300);
    EXPECT_DOUBLE_EQ(watched.lock()->lastReading, 0.2);
    EXPECT_EQ(watched.lock()->displayRequestCount(), 2u);
}

}  // namespace
