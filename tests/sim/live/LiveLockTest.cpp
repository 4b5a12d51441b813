// The live device locked and woken, its hosts real processes with the real
// tweak library: the bar's five-minute timer held back through the lock and
// fired once as the device wakes, then on its own schedule.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "BatteryChange.h"
#include "InstallLayout.h"
#include "LiveDevice.h"
#include "support/Eventually.h"
#include "support/TemporaryDevice.h"
#include "support/ViewTrees.h"

namespace {

using nlohmann::json;

// A device with the bar on, its battery at 900 of 1000 running down by 24 %
// an hour: 2 % in each of the bar's five-minute intervals, so every sample
// moves the bar by more than its hundredth and shows as a repaint.
class LiveLockTest : public ::testing::Test {
protected:
    void SetUp() override {
        Device device = Device::initialize(folder.root() / "device");
        device.setBattery(900, 1000, BatteryStatus::discharging);
        std::ofstream(device.root() / "var/mobile/Library/Preferences/com.veskarin.quorvel.plist")
            << "<plist version=\"1.0\"><dict><key>enabled</key><true/></dict></plist>";
        live = std::make_unique<LiveDevice>(device.root(), *DeviceModel::named("small"), DeviceClock::manualRate,
                                            InstallLayout::helperFolder());
        // Made at device time 0: it samples at 300, 600, …
        ASSERT_TRUE(eventually([&] { return bar().value("drawCount", 0) > 0; })) << live->views("SpringBoard");
        const BatteryChange change{
            .kind = BatteryChange::Kind::model, .model = BatteryModel::Kind::discharge, .rate = 24};
        model = change.startingAt(0, device.battery());
        live->changeBattery(change);
        listener = live->events().addListener([this](const DeviceEvent& event) {
            std::lock_guard lock(heardMutex);
            const EventKind kind = event.kind();
            if (kind == EventKind::screen || kind == EventKind::lock || kind == EventKind::clock)
                heard.push_back(std::string(eventKindName(kind)));
        });
    }
    void TearDown() override {
        if (live) live->events().removeListener(listener);
    }

    json bar() {
        const json tree = live->views("SpringBoard");
        const json* found = findView(tree, "QuorvelView");
        return found ? *found : json();
    }
    double truth(double time) const { return double(model->at(time).current) / 1000; }
    // The status bar's time of day in the home screen.
    std::string timeShown() {
        std::function<std::string(const json&)> timeIn = [&](const json& view) -> std::string {
            if (view.value("class", "") == "UIStatusBarItemView" && view.contains("text")) return view["text"];
            for (const auto& child : view.value("subviews", json::array()))
                if (std::string text = timeIn(child); !text.empty()) return text;
            return "";
        };
        return timeIn(live->views("SpringBoard"));
    }
    std::vector<std::string> takeHeard() {
        std::lock_guard lock(heardMutex);
        return std::exchange(heard, {});
    }

    TemporaryDevice folder;
    std::unique_ptr<LiveDevice> live;
    std::optional<BatteryModel> model;
    std::uint64_t listener = 0;
    std::mutex heardMutex;
    std::vector<std::string> heard;
};

// Each lock from where the last step left the clock; the bar's last reading
// tells which sample it took last, as every sample repaints it.
TEST_F(LiveLockTest, EachTimerHeldBackFiresOnceOnWakingAndThenKeepsItsSchedule) {
    struct Step {
        const char* what;
        double lockAt, seconds;  // the clock is first moved to lockAt
        double lastSample;       // the sample the bar shows on waking
        int samplesOnWaking;     // 0 or 1
        double nextSample;       // the first after the wake: not a whole interval after it
    };
    const Step steps[] = {
        {"shorter than the time left to the next sample", 100, 150, 0, 0, 300},
        {"over several intervals", 300, 1000, 1300, 1, 1500},
        {"ending exactly on a due time", 1500, 600, 2100, 1, 2400},
    };
    double now = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.lockAt > now) live->advanceClock(step.lockAt - now);
        const int drawnBefore = bar()["drawCount"];
        takeHeard();
        const DeviceLock::Span span = live->lock(step.seconds);
        now = step.lockAt + step.seconds;
        EXPECT_EQ(span.from, step.lockAt);
        EXPECT_EQ(span.until, now);
        EXPECT_EQ(live->clock(), now);
        EXPECT_EQ(live->battery().current, model->at(now).current) << "the battery ran on through the lock";
        // The screen went dark and came back; then the device told of the lock.
        EXPECT_EQ(takeHeard(), (std::vector<std::string>{"screen", "screen", "lock", "clock"}));

        const json woken = bar();
        EXPECT_EQ(woken["drawCount"].get<int>(), drawnBefore + step.samplesOnWaking);
        EXPECT_DOUBLE_EQ(woken["lastReading"].get<double>(), truth(step.lastSample)) << "stale until its wake-up sample";
        live->advanceClock(std::nextafter(step.nextSample, 0.0) - now);
        EXPECT_EQ(bar()["drawCount"], woken["drawCount"]) << "no sample before the next due time";
        live->advanceClock(step.nextSample - std::nextafter(step.nextSample, 0.0));
        now = step.nextSample;
        EXPECT_DOUBLE_EQ(bar()["lastReading"].get<double>(), truth(step.nextSample)) << "the next due time's sample";
    }

    // The day's record: the locks, with the samples as the bar took them and none inside a lock.
    const DayRecord record = live->day(now);
    ASSERT_EQ(record.locked.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(record.locked[i].begin, steps[i].lockAt);
        EXPECT_EQ(record.locked[i].end, steps[i].lockAt + steps[i].seconds);
    }
    const auto life = std::find_if(record.bars.begin(), record.bars.end(),
                                   [](const DayRecord::BarLife& bar) { return bar.process == "SpringBoard"; });
    ASSERT_NE(life, record.bars.end());
    std::vector<double> sampled, repainted;
    for (const auto& sample : life->samples) sampled.push_back(sample.time);
    for (const auto& repaint : life->repaints) repainted.push_back(repaint.time);
    EXPECT_EQ(sampled, (std::vector<double>{300, 1300, 1500, 2100, 2400}));
    EXPECT_EQ(repainted, (std::vector<double>{0, 300, 1300, 1500, 2100, 2400}));
    EXPECT_NE(live->dayChartSvg().find("class=\"locked\""), std::string::npos);
}

// The status bar's clock catches up as the device wakes, though its minute
// timer was held back through the night.
TEST_F(LiveLockTest, TheStatusBarsClockCatchesUpOnWaking) {
    const WallClock clock = live->day(0).clock;
    ASSERT_TRUE(eventually([&] { return timeShown() == clock.text(0); })) << timeShown();
    live->lock(8 * 3600 + 90);
    EXPECT_EQ(timeShown(), clock.text(8 * 3600 + 90));
    EXPECT_NE(clock.text(8 * 3600 + 90), clock.text(0));
}

TEST_F(LiveLockTest, ALockOfNoTimeOrTooLongIsRefusedAndChangesNothing) {
    for (double seconds : {0.0, -1.0, double(NAN), double(INFINITY), DeviceLock::longest + 1}) {
        EXPECT_THROW(live->lock(seconds), LiveFailure) << seconds;
        EXPECT_EQ(live->clock(), 0);
    }
    EXPECT_TRUE(takeHeard().empty());
    EXPECT_TRUE(live->day(0).locked.empty());
}

}  // namespace
