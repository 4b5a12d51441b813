// The battery that follows device time: what its files say when, and when that changes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <memory>
#include <string>

#include "BatteryModel.h"
#include "support/TemporaryDevice.h"

// Found by gtest beside the type.
std::ostream& operator<<(std::ostream& out, const BatteryModel::Reading& reading) {
    return out << reading.current << "/" << reading.maximum << " " << batteryStatusName(reading.status);
}

namespace {

using Reading = BatteryModel::Reading;
using Start = BatteryModel::Start;

constexpr double infinity = std::numeric_limits<double>::infinity();
constexpr double hour = 3600;

// Two hours of a laptop: a boot marker, a discharge, a gauge that jumps, a
// charge, then full.
constexpr const char* recording =
    "1000\t0.000\tunknown\n"
    "1005\t80.000\tdischarging\n"
    "4605\t68.000\tdischarging\n"
    "4605\t60.000\tdischarging\n"
    "4700\t60.000\tpending-charge\n"
    "4710\t60.000\tcharging\n"
    "8310\t99.500\tcharging\n"
    "8400\t100.000\tfully-charged\n";

std::shared_ptr<const BatteryHistory> history() {
    return std::make_shared<const BatteryHistory>(BatteryHistory::parse(recording, "recording"));
}

TEST(BatteryModelTest, AHeldBatteryKeepsWhatItSaidForGood) {
    const auto model = BatteryModel::hold({50, {57, 100, BatteryStatus::notCharging}});
    for (double time : {0.0, 50.0, 1e6}) EXPECT_EQ(model.at(time), (Reading{57, 100, BatteryStatus::notCharging}));
    EXPECT_EQ(model.nextChange(50), infinity);
    EXPECT_DOUBLE_EQ(model.segmentAt(1e6).percent, 57);
}

TEST(BatteryModelTest, RatesMoveTheChargeInTheDevicesOwnUnits) {
    struct Case {
        const char* what;
        BatteryModel model;
        double after;  // seconds after the start
        Reading reading;
    };
    const Start percent{100, {57, 100, BatteryStatus::unknown}};
    const Start milliampHours{100, {2850, 5000, BatteryStatus::unknown}};
    const Case cases[] = {
        {"discharge at the start", BatteryModel::discharge(percent, 12), 0, {57, 100, BatteryStatus::discharging}},
        {"discharge half an hour", BatteryModel::discharge(percent, 12), hour / 2, {51, 100, BatteryStatus::discharging}},
        {"discharge an hour", BatteryModel::discharge(percent, 12), hour, {45, 100, BatteryStatus::discharging}},
        {"discharge to empty", BatteryModel::discharge(percent, 12), 4.75 * hour, {0, 100, BatteryStatus::discharging}},
        {"discharge stays empty", BatteryModel::discharge(percent, 12), 48 * hour, {0, 100, BatteryStatus::discharging}},
        {"discharge in mAh", BatteryModel::discharge(milliampHours, 12), hour, {2250, 5000, BatteryStatus::discharging}},
        {"charge an hour", BatteryModel::charge(percent, 40), hour, {97, 100, BatteryStatus::charging}},
        {"charge shows 100 before it is full", BatteryModel::charge(percent, 40), 3869, {100, 100, BatteryStatus::charging}},
        {"charge is full after 1.075 hours", BatteryModel::charge(percent, 40), 3870, {100, 100, BatteryStatus::full}},
        {"charge stays full", BatteryModel::charge(percent, 40), 48 * hour, {100, 100, BatteryStatus::full}},
        {"charge above full is full at once",
         BatteryModel::charge({0, {105, 100, BatteryStatus::charging}}, 40),
         0,
         {105, 100, BatteryStatus::full}},
        {"before the start reads as the start", BatteryModel::discharge(percent, 12), -50, {57, 100, BatteryStatus::discharging}},
    };
    for (const Case& c : cases) EXPECT_EQ(c.model.at(c.model.start().time + c.after), c.reading) << c.what;
}

TEST(BatteryModelTest, AReplayPlaysTheRecordingFromItsStartOnTheDeviceClock) {
    // Device time 200 plays the recording's 1005; the maximum is fine enough to show three decimals.
    const auto model = BatteryModel::replay({200, {1, 100000, BatteryStatus::full}}, history(), 1005);
    struct Case {
        double recordingTime;
        Reading reading;
    };
    const Case cases[] = {
        {1005, {80000, 100000, BatteryStatus::discharging}},  {2805, {74000, 100000, BatteryStatus::discharging}},  // halfway from 80 to 68
        {4604, {68003, 100000, BatteryStatus::discharging}},  {4605, {60000, 100000, BatteryStatus::discharging}},  // the jump
        {4700, {60000, 100000, BatteryStatus::notCharging}}, {6510, {79750, 100000, BatteryStatus::charging}},
        {8400, {100000, 100000, BatteryStatus::full}},        {99999, {100000, 100000, BatteryStatus::full}},
    };
    for (const Case& c : cases) EXPECT_EQ(model.at(200 + c.recordingTime - 1005), c.reading) << c.recordingTime;

    // From before the first charge: the boot marker's state, the first charge.
    const auto fromBoot = BatteryModel::replay({0, {0, 100, BatteryStatus::full}}, history(), 1000);
    EXPECT_EQ(fromBoot.at(0), (Reading{80, 100, BatteryStatus::unknown}));
    EXPECT_EQ(fromBoot.at(5), (Reading{80, 100, BatteryStatus::discharging}));
}

// Walks a model from its start by nextChange and checks, at each change, that
// the reading moved there (by `step` units or in its status) and that it had
// not moved anywhere before. Gives how many changes there were.
int walk(const BatteryModel& model, double until, long long step = 1) {
    int changes = 0;
    double time = model.start().time;
    while (true) {
        const Reading before = model.at(time);
        auto moved = [&](const Reading& reading) {
            return reading.status != before.status || std::llabs(reading.current - before.current) >= step;
        };
        const double next = model.nextChange(time, step);
        EXPECT_GT(next, time);
        if (next > until) {
            for (double part : {0.001, 0.5, 1.0})
                EXPECT_FALSE(moved(model.at(time + (until - time) * part))) << "unannounced before " << until;
            return changes;
        }
        const Reading after = model.at(next);
        EXPECT_TRUE(after != before) << "nothing changed at " << next << ": " << after;
        const bool stopped = model.segmentAt(next).slope == 0;
        EXPECT_TRUE(moved(after) || stopped) << "moved by less than " << step << " at " << next;
        for (double part : {0.25, 0.5, 0.75, 0.999})
            EXPECT_FALSE(moved(model.at(time + (next - time) * part))) << "changed before " << next;
        time = next;
        if (++changes > 100000) {
            ADD_FAILURE() << "no end of changes";
            return changes;
        }
    }
}

TEST(BatteryModelTest, NextChangeIsExactlyWhenTheFilesChange) {
    // From 57 to 0 one unit at a time, each half a unit's time off the whole hour marks.
    const auto discharge = BatteryModel::discharge({100, {57, 100, BatteryStatus::discharging}}, 12);
    EXPECT_EQ(walk(discharge, 10 * hour), 57);
    EXPECT_NEAR(discharge.nextChange(100), 100 + 150, 1e-6);
    EXPECT_EQ(discharge.nextChange(100 + 5 * hour), infinity) << "empty for good";

    // 43 units up, then the status turns to Full.
    EXPECT_EQ(walk(BatteryModel::charge({0, {57, 100, BatteryStatus::discharging}}, 40), 10 * hour), 44);

    // A replay at a fine maximum changes often; at whole percent, about once a percent moved,
    // plus the status changes and the jump.
    const auto fine = BatteryModel::replay({0, {0, 100000, BatteryStatus::full}}, history(), 1000);
    const auto coarse = BatteryModel::replay({0, {0, 100, BatteryStatus::full}}, history(), 1000);
    const int fineChanges = walk(fine, 3 * hour), coarseChanges = walk(coarse, 3 * hour);
    EXPECT_GT(fineChanges, 50000);
    EXPECT_GE(coarseChanges, 12 + 40 + 5);
    EXPECT_LE(coarseChanges, 12 + 40 + 5 + 4);

    // Late in a long device life the times are large; the changes are still found.
    EXPECT_EQ(walk(BatteryModel::discharge({1e9, {57, 100, BatteryStatus::discharging}}, 12), 1e9 + 10 * hour), 57);
}

TEST(BatteryModelTest, ALargerStepRewritesAFineBatteryLessOften) {
    // µAh: 0.1 % of the maximum is 4000 units, 30 seconds at 12 % an hour.
    const auto model = BatteryModel::discharge({0, {2280000, 4000000, BatteryStatus::discharging}}, 12);
    EXPECT_EQ(walk(model, hour, 4000), 120);
    EXPECT_NEAR(model.nextChange(0, 4000), 30 - 0.5 * 3600 / 480000, 1e-6);
    // Where the charge stops the files get its last value, even less than a step on.
    const auto empty = BatteryModel::discharge({0, {6000, 4000000, BatteryStatus::discharging}}, 12);
    EXPECT_EQ(walk(empty, hour, 4000), 2);
    EXPECT_EQ(empty.at(hour).current, 0);
    // The replay's jump and its status changes come through whatever the step.
    EXPECT_GE(walk(BatteryModel::replay({0, {0, 100000, BatteryStatus::full}}, history(), 1000), 3 * hour, 5000), 5);
}

// How a model is kept from one run of the device to the next: from where it
// stood, with device time counting from 0 again, saying the same from then on.
TEST(BatteryModelTest, AContinuedModelSaysWhatTheModelSaidFromThereOn) {
    const BatteryModel models[] = {
        BatteryModel::hold({50, {57, 100, BatteryStatus::notCharging}}),
        BatteryModel::discharge({10, {900, 1000, BatteryStatus::discharging}}, 30),
        BatteryModel::charge({10, {200, 1000, BatteryStatus::discharging}}, 60),
        BatteryModel::replay({200, {1, 1000, BatteryStatus::full}}, history(), 1005),
    };
    for (const BatteryModel& model : models) {
        const BatteryModel continued = model.continuedAt(3800);
        EXPECT_EQ(continued.kind(), model.kind());
        EXPECT_EQ(continued.start().time, 0);
        // It starts from the whole units the files held, so it may differ by one from there on.
        for (double later : {0.0, 700.0, 3000.0, 7400.0, 1e5}) {
            const Reading expected = model.at(3800 + later), got = continued.at(later);
            EXPECT_NEAR(got.current, expected.current, later == 0 ? 0 : 1) << model.toJson() << " " << later;
            EXPECT_EQ(got.status, expected.status) << model.toJson() << " " << later;
        }
    }
    const BatteryModel replay = models[3].continuedAt(1e6);
    EXPECT_EQ(replay.from(), 8400) << "a replay played to its end stays at its last line";
}

TEST(BatteryModelTest, ItsJsonFormGivesTheSameModelBack) {
    TemporaryDevice folder;
    folder.write("/recording.dat", recording);
    const std::string path = folder.path("/recording.dat").string();
    const Start start{120.5, {57, 100, BatteryStatus::discharging}};
    const BatteryModel models[] = {
        BatteryModel::hold(start),
        BatteryModel::discharge(start, 12),
        BatteryModel::charge(start, 40.5),
        BatteryModel::replay(start, std::make_shared<const BatteryHistory>(BatteryHistory::read(path)), 2805),
    };
    for (const BatteryModel& model : models) {
        const auto json = model.toJson();
        const auto back = BatteryModel::fromJson(nlohmann::json::parse(json.dump()));
        EXPECT_EQ(back.toJson(), json);
        for (double time : {120.5, 1000.0, 5000.0, 20000.0}) EXPECT_EQ(back.at(time), model.at(time)) << json.dump();
    }
    EXPECT_EQ(models[3].toJson().dump(),
              R"({"kind":"replay","start":{"time":120.5,"current":57,"max":100,"status":"Discharging"},"recording":")" +
                  path + R"(","from":2805.0})");
}

TEST(BatteryModelTest, AModelOutOfRangeIsRefusedWithItsReason) {
    TemporaryDevice folder;
    folder.write("/recording.dat", recording);
    const std::string path = folder.path("/recording.dat").string();
    const std::string start = R"("start": {"time": 0, "current": 57, "max": 100, "status": "Full"})";
    struct Case {
        std::string json;
        std::string error;
    };
    const Case cases[] = {
        {"[]", "a battery model is a JSON object with a \"kind\""},
        {R"({"kind": "drain", )" + start + "}", "unknown battery model \"drain\""},
        {R"({"kind": "discharge", )" + start + "}", "the model has no \"rate\""},
        {R"({"kind": "hold", "rate": 3, )" + start + "}", "the model has an unknown field \"rate\""},
        {R"({"kind": "charge", "rate": "fast", )" + start + "}", "\"rate\" is not a finite number"},
        {R"({"kind": "charge", "rate": 0, )" + start + "}",
         "the rate must be above 0 and at most 1000 percent an hour"},
        {R"({"kind": "charge", "rate": 1000.5, )" + start + "}", "the rate must be above 0"},
        {R"({"kind": "hold", "start": {"time": 0, "current": 57, "max": 0, "status": "Full"}})",
         "the maximum must be from 1 to 2147483647"},
        {R"({"kind": "hold", "start": {"time": 0, "current": 2147483648, "max": 100, "status": "Full"}})",
         "\"current\" takes a whole number from 0 to 2147483647"},
        {R"({"kind": "hold", "start": {"time": 0, "current": -1, "max": 100, "status": "Full"}})",
         "\"current\" takes a whole number"},
        {R"({"kind": "hold", "start": {"time": 0, "current": 5.5, "max": 100, "status": "Full"}})",
         "\"current\" takes a whole number"},
        {R"({"kind": "hold", "start": {"time": -1, "current": 5, "max": 100, "status": "Full"}})",
         "the start time must be a device time of 0 or more"},
        {R"({"kind": "hold", "start": {"time": 0, "current": 5, "max": 100, "status": "Charged"}})",
         "\"status\" takes one of \"Charging\", \"Discharging\", \"Not charging\", \"Full\", \"Unknown\""},
        {R"({"kind": "hold", "start": {"time": 0, "current": 5, "max": 100}})", "the model's start has no \"status\""},
        {R"({"kind": "replay", "recording": ")" + path + R"(", "from": 999, )" + start + "}",
         "the replay's start 999 is outside " + path + " (1000 to 8400)"},
        {R"({"kind": "replay", "recording": "", "from": 1000, )" + start + "}", "\"recording\" is not a text"},
    };
    for (const Case& c : cases) {
        try {
            BatteryModel::fromJson(nlohmann::json::parse(c.json));
            ADD_FAILURE() << "accepted " << c.json;
        } catch (const BatteryModel::Error& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.error, 0), 0u) << c.json << "\n" << error.what();
        }
    }
    // The recording's own faults are the history reader's.
    EXPECT_THROW(BatteryModel::fromJson(nlohmann::json::parse(R"({"kind": "replay", "recording": ")" + path +
                                                              R"(.missing", "from": 1000, )" + start + "}")),
                 BatteryHistory::Error);
}

}  // namespace
