// The live device in this process, its hosts real processes with the real
// tweak library, living through device time: the battery model rewriting the
// power_supply files as the clock moves, and the bars sampling them.

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <thread>

#include "BatteryChange.h"
#include "BatteryModelFile.h"
#include "InstallLayout.h"
#include "LiveDevice.h"
#include "QuorvelBar.h"
#include "support/Eventually.h"
#include "support/TemporaryDevice.h"
#include "support/ViewTrees.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

using QuorvelBar::redrawThreshold;
using QuorvelBar::samplingInterval;

// The painted part of the bar on the screen, in pixels from the left: where the
// top row first shows the status bar's own black.
int paintedWidth(LiveDevice& live) {
    const ScreenPicture picture = live.screenPicture();
    cairo_surface_t* image = picture.image.get();
    if (!image) return -1;
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image);
    const auto* row = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image));
    // The status bar is black where the bar does not paint it.
    const std::uint32_t black = 0xff000000;
    int painted = 0;
    while (painted < width && row[painted] != black) ++painted;
    return painted;
}

class LiveDayTest : public ::testing::Test {
protected:
    // A device with the bar on, its battery at `current` of `maximum`.
    Device makeDevice(long long current, long long maximum) {
        Device device = Device::initialize(folder.root() / "device");
        device.setBattery(current, maximum);
        std::ofstream(device.root() / "var/mobile/Library/Preferences/com.veskarin.quorvel.plist")
            << "<plist version=\"1.0\"><dict><key>enabled</key><true/></dict></plist>";
        return device;
    }

    // What `quorvel-sim battery --replay` or `--discharge` leaves in the device folder.
    BatteryModel keepModel(Device& device, const BatteryChange& change) {
        const BatteryModel model = change.startingAt(0, device.battery());
        const auto reading = model.at(0);
        device.updateBattery(reading.current, reading.maximum, reading.status);
        BatteryModelFile::write(device, model);
        return model;
    }

    std::unique_ptr<LiveDevice> start(const Device& device, double clockRate) {
        return std::make_unique<LiveDevice>(device.root(), *DeviceModel::named("small"), clockRate,
                                            InstallLayout::helperFolder());
    }

    json bar(LiveDevice& live) {
        const json tree = live.views("SpringBoard");
        const json* found = findView(tree, "QuorvelView");
        return found ? *found : json();
    }

    // The text of the status bar's item that shows one: the time.
    static std::string statusBarTime(LiveDevice& live, const std::string& process) {
        std::function<std::string(const json&)> timeIn = [&](const json& view) -> std::string {
            if (view.value("class", "") == "UIStatusBarItemView" && view.contains("text")) return view["text"];
            for (const auto& child : view.value("subviews", json::array()))
                if (std::string text = timeIn(child); !text.empty()) return text;
            return "";
        };
        return timeIn(live.views(process));
    }

    TemporaryDevice folder;
};

// The recorded day at a thousand steps of the battery's maximum, so the files
// hold every change a reader can see; the device on a manual clock, moved a
// sampling interval at a time, as fast as the hosts follow.
TEST_F(LiveDayTest, AReplayedDayIsSampledEveryTickAsTheRecordingStoodThen) {
    Device device = makeDevice(500, 1000);
    const BatteryModel model =
        keepModel(device, {.kind = BatteryChange::Kind::model,
                           .model = BatteryModel::Kind::replay,
                           .recording = (InstallLayout::recordingsFolder() / "working-day.dat").string()});
    auto live = start(device, DeviceClock::manualRate);
    ASSERT_TRUE(eventually([&] { return bar(*live).value("drawCount", 0) > 0; })) << live->views("SpringBoard");

    const double maximum = double(model.start().battery.maximum);
    auto truth = [&](double time) { return double(model.at(time).current) / maximum; };
    double shown = bar(*live)["lastReading"];
    EXPECT_DOUBLE_EQ(shown, truth(0)) << "the bar's first reading, as it was made";
    int draws = bar(*live)["drawCount"];
    int repaints = 0, lagging = 0;
    // What the live device's day record must say of the home screen's bar:
    // its repaints, at the tick that took each reading, and a sample at every tick.
    std::vector<DayRecord::Repaint> repainted{{0, shown, shown * 320}};
    std::vector<DayRecord::Sample> sampled;
    const double day = double(model.recording()->lastTime() - model.recording()->firstTime());
    for (double tick = samplingInterval; tick <= day; tick += samplingInterval) {
        live->advanceClock(samplingInterval);
        const json now = bar(*live);
        const double reading = truth(tick);
        // The bar's sampling: a reading is taken only when it moved by more than a hundredth.
        if (std::abs(reading - shown) > redrawThreshold) {
            shown = reading;
            ++draws;
            ++repaints;
            repainted.push_back({tick, shown, shown * 320});
        }
        sampled.push_back({tick, shown});
        ASSERT_DOUBLE_EQ(now["lastReading"].get<double>(), shown) << "at device time " << tick;
        ASSERT_EQ(now["drawCount"].get<int>(), draws) << "at device time " << tick;
        // The painted part follows the reading taken, not the charge now.
        const int painted = paintedWidth(*live);
        EXPECT_NEAR(painted, shown * 640, 1.0) << "at device time " << tick;
        if (std::abs(reading - shown) * 640 > 2) ++lagging;
    }
    EXPECT_GT(repaints, 10) << "the day moves the bar";
    EXPECT_GT(lagging, 0) << "some ticks show the bar behind the true charge";
    EXPECT_EQ(live->battery().current, model.at(live->clock()).current);

    const DayRecord record = live->day(day);
    const auto life = std::find_if(record.bars.begin(), record.bars.end(),
                                   [](const DayRecord::BarLife& bar) { return bar.process == "SpringBoard"; });
    ASSERT_NE(life, record.bars.end());
    ASSERT_EQ(life->repaints.size(), repainted.size());
    for (std::size_t i = 0; i < repainted.size(); ++i) {
        EXPECT_DOUBLE_EQ(life->repaints[i].time, repainted[i].time) << "repaint " << i;
        EXPECT_DOUBLE_EQ(life->repaints[i].reading, repainted[i].reading) << "repaint " << i;
        EXPECT_NEAR(life->repaints[i].width, repainted[i].width, 1e-9) << "repaint " << i;
    }
    ASSERT_EQ(life->samples.size(), sampled.size());
    for (std::size_t i = 0; i < sampled.size(); ++i) {
        EXPECT_DOUBLE_EQ(life->samples[i].time, sampled[i].time) << "sample " << i;
        EXPECT_DOUBLE_EQ(life->samples[i].reading, sampled[i].reading) << "sample " << i;
    }
    // The true charge: the recording, as the model plays it, at every tick.
    for (const DayRecord::Sample& sample : sampled) {
        const auto after = std::find_if(record.charge.begin(), record.charge.end(),
                                        [&](const DayRecord::ChargePoint& point) { return point.time >= sample.time; });
        ASSERT_TRUE(after != record.charge.end() && after != record.charge.begin()) << sample.time;
        const auto before = std::prev(after);
        const double drawn = after->time == sample.time
                                 ? after->percent
                                 : before->percent + (after->percent - before->percent) *
                                                         (sample.time - before->time) / (after->time - before->time);
        EXPECT_NEAR(drawn, model.segmentAt(sample.time).percent, 1e-6) << sample.time;
    }
}

// A stopped device keeps its model where it stood, for the next run to play on.
TEST_F(LiveDayTest, ADeviceStoppedMidwayKeepsItsModelWhereItStood) {
    Device device = makeDevice(800, 1000);
    const BatteryModel model = keepModel(device, {.kind = BatteryChange::Kind::model, .model = BatteryModel::Kind::discharge, .rate = 20});
    auto live = start(device, DeviceClock::manualRate);
    live->advanceClock(1800);
    EXPECT_EQ(device.battery().current, 700) << "20 % an hour for half an hour";
    live->stop();
    const auto kept = BatteryModelFile::read(device);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->kind(), BatteryModel::Kind::discharge);
    EXPECT_EQ(kept->start().time, 0);
    EXPECT_EQ(kept->start().battery, model.at(1800));
    EXPECT_EQ(kept->rate(), 20);

    // A fixed charge ends the model, on the live device as with the verb.
    live = start(device, DeviceClock::manualRate);
    live->changeBattery({.kind = BatteryChange::Kind::charge, .current = 300, .maximum = 1000});
    live->advanceClock(3600);
    EXPECT_EQ(device.battery().current, 300);
    EXPECT_FALSE(live->batteryModel().has_value());
    live->stop();
    EXPECT_FALSE(BatteryModelFile::read(device).has_value());
}

// The clock made faster while the device runs: the battery runs down on it by
// its own timers, and the bar's samples follow; made manual again, it stands.
TEST_F(LiveDayTest, AFasterClockRunsTheBatteryAndTheBarsTimers) {
    Device device = makeDevice(900, 1000);
    auto live = start(device, 1);
    ASSERT_TRUE(eventually([&] { return bar(*live).value("drawCount", 0) > 0; }));
    live->changeBattery({.kind = BatteryChange::Kind::model, .model = BatteryModel::Kind::discharge, .rate = 50});
    live->setClockRate(3600);
    EXPECT_EQ(live->clockRate(), 3600);
    EXPECT_TRUE(eventually([&] { return bar(*live).value("lastReading", 1.0) < 0.8; }))
        << "an hour a second, 50 % an hour: " << bar(*live);
    live->setClockRate(DeviceClock::manualRate);
    const DeviceState stood = live->state();
    EXPECT_EQ(stood.clockRate, DeviceClock::manualRate);
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(live->clock(), stood.clock);
    EXPECT_EQ(live->battery(), stood.battery);
    EXPECT_THROW(live->setClockRate(-1), LiveFailure);
    EXPECT_THROW(live->setClockRate(1e6), LiveFailure);
}

// The status bar's clock in every host: the replay's own time of day, moved on
// by a timer at the start of each minute as the device clock passes it.
TEST_F(LiveDayTest, TheStatusBarsClockShowsTheDeviceTimeOnTheMinute) {
    Device device = makeDevice(500, 1000);
    const BatteryModel model =
        keepModel(device, {.kind = BatteryChange::Kind::model,
                           .model = BatteryModel::Kind::replay,
                           .recording = (InstallLayout::recordingsFolder() / "overnight-charge.dat").string()});
    auto live = start(device, DeviceClock::manualRate);
    const WallClock clock{model.from(), WallClock::localOffset(model.from())};
    auto shown = [&](const std::string& process) { return statusBarTime(*live, process); };
    ASSERT_TRUE(eventually([&] { return shown("SpringBoard") == clock.text(0); })) << shown("SpringBoard");
    double now = 0;
    auto moveTo = [&](double time) {
        live->advanceClock(time - now);
        now = time;
    };
    const double minute = clock.nextMinute(0);
    moveTo(std::nextafter(minute, 0.0));
    EXPECT_EQ(shown("SpringBoard"), clock.text(0)) << "not before the minute";
    moveTo(minute);
    EXPECT_EQ(shown("SpringBoard"), clock.text(minute));
    EXPECT_NE(clock.text(minute), clock.text(0));
    live->open("Preferences");
    for (double later : {minute + 3600 + 30, minute + 5 * 3600}) {
        moveTo(later);
        for (const char* process : {"SpringBoard", "Preferences"})
            EXPECT_EQ(shown(process), clock.text(later)) << process << " at " << later;
    }
}

// A replay started while the device runs sets its time of day to the
// recording's, at once and for every host: the device time then shows the
// replay's first time, and the day's record reads its times the same way.
TEST_F(LiveDayTest, AReplayStartedWhileTheDeviceRunsBringsItsTimeOfDay) {
    Device device = makeDevice(500, 1000);
    auto live = start(device, DeviceClock::manualRate);
    ASSERT_TRUE(eventually([&] { return !statusBarTime(*live, "SpringBoard").empty(); }));
    live->open("Preferences");
    live->advanceClock(600);
    live->changeBattery(
        {.kind = BatteryChange::Kind::model, .model = BatteryModel::Kind::replay, .recording = "overnight-charge.dat"});
    const BatteryModel model = *live->batteryModel();
    const WallClock clock{model.from() - 600, WallClock::localOffset(model.from() - 600)};
    EXPECT_EQ(live->wallClock().epoch, clock.epoch);
    EXPECT_EQ(live->wallClock().utcOffset, clock.utcOffset);
    for (const char* process : {"SpringBoard", "Preferences"})
        EXPECT_EQ(statusBarTime(*live, process), clock.text(600)) << process;
    live->advanceClock(3600);
    for (const char* process : {"SpringBoard", "Preferences"})
        EXPECT_EQ(statusBarTime(*live, process), clock.text(4200)) << process << ", an hour later";
    EXPECT_EQ(live->day(3600).clock.epoch, clock.epoch);
}

}  // namespace
