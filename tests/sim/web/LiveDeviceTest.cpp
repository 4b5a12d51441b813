// The live device as a user meets it: `quorvel-sim run` in a child process, on a
// device and a port of its own, driven over HTTP like the page drives it.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <functional>
#include <thread>

#include "Device.h"
#include "DeviceProcesses.h"
#include "LiveDeviceProcess.h"
#include "support/Command.h"
#include "support/Eventually.h"
#include "support/DecodedVideo.h"
#include "support/DeviceKind.h"
#include "support/PngImage.h"
#include "support/TemporaryDevice.h"
#include "support/ViewTrees.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

constexpr const char* settingsPath = "var/mobile/Library/Preferences/com.veskarin.quorvel.plist";

// The centre of the first view that shows that text, in screen points.
std::optional<std::pair<double, double>> centreOf(const json& tree, const std::string& text) {
    if (!tree.is_object()) return std::nullopt;
    if (tree.value("text", "") == text) {
        const auto& f = tree["frame"];
        return std::pair{f[0].get<double>() + f[2].get<double>() / 2, f[1].get<double>() + f[3].get<double>() / 2};
    }
    if (!tree.contains("subviews")) return std::nullopt;
    for (const auto& child : tree["subviews"])
        if (auto found = centreOf(child, text)) return found;
    return std::nullopt;
}

// Adds an option to AddressSanitizer's options for the processes started while
// it lives; a build without the sanitizer ignores them.
class SanitizerOption {
public:
    explicit SanitizerOption(const std::string& option) {
        if (const char* options = std::getenv("ASAN_OPTIONS")) saved_ = options;
        setenv("ASAN_OPTIONS", (saved_ ? *saved_ + ":" : "").append(option).c_str(), 1);
    }
    ~SanitizerOption() { saved_ ? setenv("ASAN_OPTIONS", saved_->c_str(), 1) : unsetenv("ASAN_OPTIONS"); }
    SanitizerOption(const SanitizerOption&) = delete;
    SanitizerOption& operator=(const SanitizerOption&) = delete;

private:
    std::optional<std::string> saved_;
};

pid_t pidOf(const json& state, const std::string& name) {
    for (const auto& process : state["processes"])
        if (process["name"] == name) return process["pid"];
    return 0;
}

class LiveDeviceTest : public ::testing::Test {
protected:
    // A device with the bar on and the battery at `current` of `maximum`.
    fs::path makeDevice(const std::string& name, long long current, long long maximum) {
        const fs::path root = folder.root() / name;
        Device device = Device::initialize(root);
        device.setBattery(current, maximum);
        std::ofstream(root / settingsPath) << "<plist version=\"1.0\"><dict><key>enabled</key><true/></dict></plist>";
        return root;
    }

    // The screen as the page gets it; not valid() when there is none.
    std::unique_ptr<PngImage> screen(const LiveDeviceProcess& live) {
        auto result = live.client().get("/api/screen.png");
        const fs::path file = folder.root() / "screen.png";
        std::ofstream(file, std::ios::binary) << (result && result->status == 200 ? result->body : "");
        return std::make_unique<PngImage>(file);
    }

    // Taps the view of that process that shows the text; false when none shows it.
    bool tap(const LiveDeviceProcess& live, const std::string& process, const std::string& text) {
        const auto centre = centreOf(live.get("/api/views?process=" + process), text);
        if (!centre) return false;
        const std::string point = ", \"x\": " + std::to_string(centre->first) + ", \"y\": " + std::to_string(centre->second) + "}";
        return live.post("/api/touch", R"({"phase": "began")" + point).first == 200 &&
               live.post("/api/touch", R"({"phase": "ended")" + point).first == 200;
    }

    bool shows(const LiveDeviceProcess& live, const std::string& process, const std::string& text) {
        return centreOf(live.get("/api/views?process=" + process), text).has_value();
    }

    json bar(const LiveDeviceProcess& live, const std::string& process = "SpringBoard") {
        const json tree = live.get("/api/views?process=" + process);
        const json* found = findView(tree, "QuorvelView");
        EXPECT_NE(found, nullptr) << tree.dump() << "\n" << live.errors();
        return found ? *found : json();
    }

    TemporaryDevice folder;
};

TEST_F(LiveDeviceTest, ServesTheHomeScreenAndLeavesNoProcessBehindOnInterrupt) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    const json state = live.get("/api/state");
    EXPECT_EQ(state["model"], json::parse(R"({"name": "small", "width": 320.0, "height": 568.0, "scale": 2.0})"));
    // The simulator and its hosts are of the kind this test program is built as.
    EXPECT_EQ(state["kind"]["pointerBits"], 8 * sizeof(void*));
    EXPECT_EQ(state["kind"]["cgfloat"], floatCoordinates ? "float" : "double");
    EXPECT_EQ(state["kind"]["arch"] == "armhf", sizeof(void*) == 4) << state["kind"];
    EXPECT_EQ(state["foreground"], "SpringBoard");
    ASSERT_EQ(state["processes"].size(), 1u);
    EXPECT_EQ(state["processes"][0]["starts"], 1);
    EXPECT_EQ(state["clock"], 0.0);
    EXPECT_EQ(state["battery"], json::parse(R"({"current": 57, "max": 100, "status": "Discharging"})"));
    const pid_t springBoard = pidOf(state, "SpringBoard");
    ASSERT_GT(springBoard, 0);

    std::unique_ptr<PngImage> image;
    ASSERT_TRUE(eventually([&] { return (image = screen(live))->valid(); }));
    EXPECT_EQ(image->width(), 640);
    EXPECT_EQ(image->height(), 1136);
    // The bar lies along the top of the status bar, orange at 57 %, over 57 % of the width.
    EXPECT_TRUE(near(image->at(20, 1), {255, 128, 0, 255}, 4)) << image->at(20, 1);
    EXPECT_TRUE(near(image->at(360, 1), {255, 128, 0, 255}, 4)) << image->at(360, 1);
    EXPECT_TRUE(near(image->at(372, 1), blackPixel, 4)) << image->at(372, 1);

    EXPECT_EQ(DeviceProcesses::list(device).size(), 1u) << "SpringBoard, of this device";
    const auto status = live.stop(SIGINT);
    ASSERT_TRUE(status.has_value()) << "quorvel-sim run did not end on SIGINT";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_TRUE(DeviceProcesses::list(device).empty());
    EXPECT_NE(kill(springBoard, 0), 0) << "SpringBoard outlived the server";
    EXPECT_EQ(live.errors().find("SpringBoard (" + std::to_string(springBoard) + ")"), std::string::npos)
        << "the device's own ending of its processes is no log line: " << live.errors();
}

TEST_F(LiveDeviceTest, AKilledServerLeavesNoProcessBehindEither) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    ASSERT_TRUE(tap(live, "SpringBoard", "Settings"));
    ASSERT_TRUE(eventually([&] { return pidOf(live.get("/api/state"), "Preferences") != 0; }));
    // The server knows the pid from the fork; the process counts as the
    // device's once it runs the program, with the device's environment.
    EXPECT_TRUE(eventually([&] { return DeviceProcesses::list(device).size() == 2; }))
        << DeviceProcesses::list(device).size() << " processes";
    ASSERT_TRUE(live.stop(SIGKILL).has_value());
    EXPECT_TRUE(eventually([&] { return DeviceProcesses::list(device).empty(); }))
        << DeviceProcesses::list(device).size() << " processes left";
}

TEST_F(LiveDeviceTest, TheLargeModelRunsOnTheRealClock) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device, {"--model", "large"});
    const json state = live.get("/api/state");
    EXPECT_EQ(state["model"], json::parse(R"({"name": "large", "width": 390.0, "height": 844.0, "scale": 3.0})"));
    EXPECT_EQ(state["clockMode"], "real");
    std::unique_ptr<PngImage> image;
    ASSERT_TRUE(eventually([&] { return (image = screen(live))->valid(); }));
    EXPECT_EQ(image->width(), 1170);
    EXPECT_EQ(image->height(), 2532);
    const json tree = live.get("/api/views?process=SpringBoard");
    EXPECT_EQ(findView(tree, "UIStatusBar")->at("frame"), json::parse("[0.0, 0.0, 390.0, 20.0]"));
    EXPECT_EQ(bar(live)["frame"], json::parse("[0.0, 0.0, 390.0, 2.0]"));

    // The real clock runs on, and moves further when told.
    ASSERT_TRUE(eventually([&] { return live.get("/api/state")["clock"].get<double>() > state["clock"].get<double>(); }));
    const auto [status, moved] = live.post("/api/clock", R"({"advance": 3600})");
    ASSERT_EQ(status, 200);
    EXPECT_GE(moved["clock"].get<double>(), 3600 + state["clock"].get<double>());
}

TEST_F(LiveDeviceTest, ACrashedSettingsAppLeavesTheHomeScreenInFrontAndOpensAgain) {
    // The SIGSEGV sent below must end the Settings app as a crash does. Built
    // with AddressSanitizer, a host would take it into the sanitizer's own
    // handler, which reports a signal sent from outside and may keep the
    // process from ending for a long while; these hosts run without it.
    const SanitizerOption signalsEndHosts("handle_segv=0");
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    const pid_t springBoard = pidOf(live.get("/api/state"), "SpringBoard");
    ASSERT_TRUE(tap(live, "SpringBoard", "Settings"));
    ASSERT_TRUE(eventually([&] { return live.get("/api/state")["foreground"] == "Preferences"; }));

    ASSERT_EQ(runCommand({(device / Device::killallPath).string(), "-SEGV", "Preferences"}).exitCode, 0);
    json state;
    ASSERT_TRUE(eventually([&] {
        state = live.get("/api/state");
        return pidOf(state, "Preferences") == 0 && state["foreground"] == "SpringBoard";
    })) << state.dump();
    EXPECT_EQ(pidOf(state, "SpringBoard"), springBoard);
    EXPECT_EQ(live.get("/api/views?process=Preferences").value("error", ""), "no process named \"Preferences\" runs");

    ASSERT_TRUE(tap(live, "SpringBoard", "Settings"));
    ASSERT_TRUE(eventually([&] {
        state = live.get("/api/state");
        return state["foreground"] == "Preferences" && pidOf(state, "Preferences") != 0;
    }));
    EXPECT_EQ(state["processes"][1]["starts"], 2);
}

TEST_F(LiveDeviceTest, TheDevicesKillallRestartsItsOwnSpringBoardOnly) {
    const fs::path device = makeDevice("device", 57, 100), other = makeDevice("other", 57, 100);
    LiveDeviceProcess live(device), otherLive(other);
    const pid_t first = pidOf(live.get("/api/state"), "SpringBoard");
    const pid_t othersFirst = pidOf(otherLive.get("/api/state"), "SpringBoard");

    const auto killall = runCommand({(device / Device::killallPath).string(), "-9", "SpringBoard"});
    ASSERT_EQ(killall.exitCode, 0) << killall.err;
    json state;
    ASSERT_TRUE(eventually([&] {
        state = live.get("/api/state");
        const pid_t now = pidOf(state, "SpringBoard");
        return now != 0 && now != first;
    })) << state.dump();
    EXPECT_EQ(state["processes"][0]["starts"], 2);
    EXPECT_EQ(state["foreground"], "SpringBoard");
    // The new SpringBoard draws its screen again.
    ASSERT_TRUE(eventually([&] { return !bar(live).is_null(); }));

    const json othersState = otherLive.get("/api/state");
    EXPECT_EQ(pidOf(othersState, "SpringBoard"), othersFirst);
    EXPECT_EQ(othersState["processes"][0]["starts"], 1);
}

TEST_F(LiveDeviceTest, TheBarSamplesEveryFiveMinutesAndRepaintsOnlyForAChangeAboveAHundredth) {
    const fs::path device = makeDevice("device", 570, 1000);
    LiveDeviceProcess live(device);
    ASSERT_TRUE(eventually([&] { return bar(live).value("drawCount", 0) > 0; }));
    const json first = bar(live);
    EXPECT_DOUBLE_EQ(first["lastReading"].get<double>(), 0.57);
    EXPECT_EQ(first["frame"], json::parse("[0.0, 0.0, 320.0, 2.0]"));
    const int drawn = first["drawCount"];

    // 0.570 to 0.575: sampled at 300 s, dropped.
    ASSERT_EQ(live.post("/api/battery", R"({"current": 575, "max": 1000})").first, 200);
    ASSERT_EQ(live.post("/api/clock", R"({"advance": 300})").first, 200);
    EXPECT_DOUBLE_EQ(bar(live)["lastReading"].get<double>(), 0.57);
    EXPECT_EQ(bar(live)["drawCount"], drawn);

    // 0.575 to 0.8: the status bar's battery icon shows it at once; the bar
    // not before its next sampling, 300 s after the last.
    auto iconBefore = screen(live);
    ASSERT_EQ(live.post("/api/battery", R"({"current": 800, "max": 1000})").first, 200);
    auto iconAfter = screen(live);
    ASSERT_TRUE(iconBefore->valid() && iconAfter->valid());
    int changed = 0;
    for (int x = 560; x < 630; ++x)
        for (int y = 8; y < 32; ++y) changed += iconBefore->at(x, y) != iconAfter->at(x, y);
    EXPECT_GT(changed, 20) << "the battery icon did not follow the charge";
    ASSERT_EQ(live.post("/api/clock", R"({"advance": 299})").first, 200);
    EXPECT_DOUBLE_EQ(bar(live)["lastReading"].get<double>(), 0.57);
    EXPECT_EQ(bar(live)["drawCount"], drawn);
    auto before = screen(live);
    ASSERT_TRUE(before->valid());
    EXPECT_TRUE(near(before->at(500, 1), blackPixel, 4)) << before->at(500, 1);

    const auto [status, clock] = live.post("/api/clock", R"({"advance": 1})");
    ASSERT_EQ(status, 200);
    EXPECT_EQ(clock["clock"], 600.0);
    EXPECT_DOUBLE_EQ(bar(live)["lastReading"].get<double>(), 0.8);
    EXPECT_EQ(bar(live)["drawCount"], drawn + 1);
    // The request returned once the frame was there: green now, over 80 % of 640 pixels.
    auto after = screen(live);
    ASSERT_TRUE(after->valid());
    EXPECT_TRUE(near(after->at(20, 1), greenPixel, 4)) << after->at(20, 1);
    EXPECT_TRUE(near(after->at(505, 1), greenPixel, 4)) << after->at(505, 1);
    EXPECT_TRUE(near(after->at(518, 1), blackPixel, 4)) << after->at(518, 1);
    EXPECT_EQ(live.get("/api/state")["clock"], 600.0);
}

// Locked over the API with the charge changed just before: the three samples
// due in the dark come as one on waking, and the answer waits for its picture.
TEST_F(LiveDeviceTest, ALockAnswersOnceTheBarsWakeUpSampleIsOnTheScreen) {
    const fs::path device = makeDevice("device", 570, 1000);
    LiveDeviceProcess live(device);
    ASSERT_TRUE(eventually([&] { return bar(live).value("drawCount", 0) > 0; }));
    const int drawn = bar(live)["drawCount"];
    ASSERT_EQ(live.post("/api/battery", R"({"current": 800, "max": 1000})").first, 200);
    const auto [status, span] = live.post("/api/lock", R"({"seconds": 1000})");
    ASSERT_EQ(status, 200) << span.dump();
    EXPECT_EQ(span, json({{"from", 0.0}, {"until", 1000.0}}));
    EXPECT_EQ(live.get("/api/state")["clock"], 1000.0);
    EXPECT_DOUBLE_EQ(bar(live)["lastReading"].get<double>(), 0.8);
    EXPECT_EQ(bar(live)["drawCount"], drawn + 1);
    auto after = screen(live);
    ASSERT_TRUE(after->valid());
    EXPECT_TRUE(near(after->at(505, 1), greenPixel, 4)) << after->at(505, 1);
    EXPECT_TRUE(near(after->at(518, 1), blackPixel, 4)) << after->at(518, 1);
}

TEST_F(LiveDeviceTest, AProcessStartedLaterRunsOnTheSameDeviceClock) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    ASSERT_EQ(live.post("/api/clock", R"({"advance": 1000})").first, 200);
    ASSERT_TRUE(tap(live, "SpringBoard", "Settings"));
    ASSERT_TRUE(eventually([&] { return live.get("/api/state")["foreground"] == "Preferences"; }));
    EXPECT_DOUBLE_EQ(bar(live, "Preferences")["lastReading"].get<double>(), 0.57);

    // The Settings app's bar samples 300 s after it was made, at 1300 s; the
    // home screen's every 300 s since 0, last at 1200 s.
    ASSERT_EQ(live.post("/api/battery", R"({"current": 80, "max": 100})").first, 200);
    ASSERT_EQ(live.post("/api/clock", R"({"advance": 299})").first, 200);
    EXPECT_DOUBLE_EQ(bar(live, "SpringBoard")["lastReading"].get<double>(), 0.8);
    EXPECT_DOUBLE_EQ(bar(live, "Preferences")["lastReading"].get<double>(), 0.57);
    ASSERT_EQ(live.post("/api/clock", R"({"advance": 1})").first, 200);
    EXPECT_DOUBLE_EQ(bar(live, "Preferences")["lastReading"].get<double>(), 0.8);
    EXPECT_EQ(live.get("/api/state")["clock"], 1300.0);
}

TEST_F(LiveDeviceTest, TheLogShowsAFailedReadingOnceTheBatteryIsGone) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    ASSERT_EQ(live.post("/api/battery", R"({"none": true})").first, 200);
    EXPECT_EQ(live.get("/api/state")["battery"], json::parse(R"({"none": true})"));
    ASSERT_EQ(live.post("/api/clock", R"({"advance": 300})").first, 200);
    json log;
    ASSERT_TRUE(eventually([&] {
        log = live.get("/api/log");
        for (const auto& line : log["lines"])
            if (line["process"] == "SpringBoard" && line["text"].get<std::string>().ends_with("Error in CFArrayGetCount"))
                return true;
        return false;
    })) << log.dump(2);
    EXPECT_DOUBLE_EQ(bar(live)["lastReading"].get<double>(), -1.0);
}

TEST_F(LiveDeviceTest, TheSettingsAppOpensFromTheHomeScreenAndItsRespringRestartsTheHomeScreen) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    const pid_t springBoard = pidOf(live.get("/api/state"), "SpringBoard");
    ASSERT_TRUE(tap(live, "SpringBoard", "Settings"));
    json state;
    ASSERT_TRUE(eventually([&] {
        state = live.get("/api/state");
        return state["foreground"] == "Preferences" && shows(live, "Preferences", "Quorvel");
    })) << state.dump();
    const pid_t preferences = pidOf(state, "Preferences");
    ASSERT_GT(preferences, 0);
    // The screen shows the Settings app once it drew: its navigation bar is
    // light where the home screen is blue.
    EXPECT_TRUE(eventually([&] {
        auto image = screen(live);
        return image->valid() && image->at(320, 100).r > 200;
    }));

    ASSERT_TRUE(tap(live, "Preferences", "Quorvel"));
    ASSERT_TRUE(eventually([&] { return shows(live, "Preferences", "Respring"); }));

    // Home, and back into the Settings app: the same process, on the same page.
    ASSERT_EQ(live.post("/api/home", "").first, 200);
    EXPECT_EQ(live.get("/api/state")["foreground"], "SpringBoard");
    ASSERT_TRUE(tap(live, "SpringBoard", "Settings"));
    ASSERT_TRUE(eventually([&] { return live.get("/api/state")["foreground"] == "Preferences"; }));
    EXPECT_EQ(pidOf(live.get("/api/state"), "Preferences"), preferences);
    EXPECT_TRUE(shows(live, "Preferences", "Respring"));

    ASSERT_TRUE(tap(live, "Preferences", "Respring"));
    ASSERT_TRUE(eventually([&] {
        state = live.get("/api/state");
        const pid_t now = pidOf(state, "SpringBoard");
        return now != 0 && now != springBoard && state["foreground"] == "SpringBoard";
    })) << state.dump();
    EXPECT_EQ(state["processes"][0]["starts"], 2);
    EXPECT_EQ(pidOf(state, "Preferences"), preferences) << "the Settings app goes on running behind";
}

TEST_F(LiveDeviceTest, TouchesGoThroughTheHostsOwnHitTesting) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    // The Clock icon, second in the first row: it opens nothing here.
    const auto [began, hit] = live.post("/api/touch", R"({"phase": "began", "x": 120, "y": 70})");
    ASSERT_EQ(began, 200);
    EXPECT_EQ(hit, json::parse(R"({"view": "AppIconView"})"));
    EXPECT_EQ(live.post("/api/touch", R"({"phase": "moved", "x": 121, "y": 71})").first, 200);
    EXPECT_EQ(live.post("/api/touch", R"({"phase": "ended", "x": 121, "y": 71})").first, 200);
    EXPECT_EQ(live.get("/api/state")["foreground"], "SpringBoard");
    EXPECT_EQ(live.post("/api/touch", R"({"phase": "ended", "x": 121, "y": 71})").first, 409)
        << "a touch that is not down cannot end";
}

// The screen turned to landscape and back: each host's status bar takes the
// screen's width, its bar spans it, the pixels of its status bar are those of
// a one-shot `shot` at that width, touches land on the turned screen, and a
// home screen started again starts turned.
TEST_F(LiveDeviceTest, TheScreenTurnsAndEveryHostsBarSpansItsStatusBarAsAOneShotDrawsIt) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    ASSERT_TRUE(tap(live, "SpringBoard", "Settings"));
    ASSERT_TRUE(eventually([&] { return shows(live, "Preferences", "Quorvel"); }));
    ASSERT_TRUE(tap(live, "Preferences", "Quorvel"));
    ASSERT_TRUE(eventually([&] { return findView(live.get("/api/views?process=Preferences"), "UISwitch"); }));

    // Each running host's status bar and bar, in screen points.
    auto expectBarsSpan = [&](double width) {
        for (const char* process : {"SpringBoard", "Preferences"}) {
            const json tree = live.get(std::string("/api/views?process=") + process);
            const json* statusBar = findView(tree, "UIStatusBar");
            const json* bar = findView(tree, "QuorvelView");
            ASSERT_TRUE(statusBar && bar) << process << ": " << tree.dump();
            EXPECT_EQ(statusBar->at("frame")[2], width) << process;
            EXPECT_EQ(bar->at("frame"), json::array({0, 0, width, 2})) << process;
        }
    };
    // The home screen's status bar rows against `shot` at that width (the
    // time of day left out: the one-shot status bar has a clock of its own).
    auto expectStatusBarAsShot = [&](int width) {
        ASSERT_EQ(live.post("/api/home", "").first, 200);
        const fs::path shotFile = folder.root() / ("shot-" + std::to_string(width) + ".png");
        const auto shot = runCommand({QUORVEL_SIM, "shot", "--device", device.string(), "--width",
                                      std::to_string(width), "--out", shotFile.string()});
        ASSERT_EQ(shot.exitCode, 0) << shot.err;
        const PngImage expected(shotFile);
        const auto shown = screen(live);
        ASSERT_TRUE(expected.valid() && shown->valid());
        ASSERT_EQ(shown->width(), expected.width());
        const int timeLeft = (width / 2 - 30) * 2, timeRight = (width / 2 + 30) * 2;
        int differing = 0;
        for (int y = 0; y < expected.height(); ++y)
            for (int x = 0; x < expected.width(); ++x)
                if ((x < timeLeft || x >= timeRight) && !(shown->at(x, y) == expected.at(x, y))) ++differing;
        EXPECT_EQ(differing, 0) << "status bar pixels differ from a shot at width " << width;
    };

    const auto [turned, landscape] = live.post("/api/rotate", R"({"orientation": "landscape"})");
    ASSERT_EQ(turned, 200) << landscape.dump();
    EXPECT_EQ(landscape, json::parse(R"({"orientation": "landscape", "width": 568, "height": 320})"));
    EXPECT_EQ(live.get("/api/state")["model"]["width"], 568);
    expectBarsSpan(568);
    expectStatusBarAsShot(568);

    // The Enabled switch, tapped on the turned screen, toggles: its frame is
    // where the turned window laid it out.
    ASSERT_TRUE(tap(live, "SpringBoard", "Settings"));
    ASSERT_TRUE(eventually([&] { return live.get("/api/state")["foreground"] == "Preferences"; }));
    const json* toggle = nullptr;
    json page;
    ASSERT_TRUE(eventually([&] { return (toggle = findView(page = live.get("/api/views?process=Preferences"), "UISwitch")); }));
    const auto& f = toggle->at("frame");
    EXPECT_GT(f[0].get<double>(), 320) << "the switch sits at the right of the wider screen";
    const std::string point = ", \"x\": " + std::to_string(f[0].get<double>() + f[2].get<double>() / 2) +
                              ", \"y\": " + std::to_string(f[1].get<double>() + f[3].get<double>() / 2) + "}";
    for (bool enabled : {false, true}) {
        ASSERT_EQ(live.post("/api/touch", R"({"phase": "began")" + point).first, 200);
        ASSERT_EQ(live.post("/api/touch", R"({"phase": "ended")" + point).first, 200);
        EXPECT_EQ(live.get("/api/settings").value("enabled", !enabled), enabled)
            << "the touch is answered once the value it set is stored";
    }

    // A home screen started again starts turned.
    ASSERT_EQ(runCommand({(device / Device::killallPath).string(), "-9", "SpringBoard"}).exitCode, 0);
    ASSERT_TRUE(eventually([&] { return live.get("/api/state")["processes"][0]["starts"] == 2; }));
    ASSERT_TRUE(eventually([&] { return findView(live.get("/api/views?process=SpringBoard"), "QuorvelView"); }));
    expectBarsSpan(568);

    // And back: a body left empty turns the screen the other way.
    const auto [back, portrait] = live.post("/api/rotate", "");
    ASSERT_EQ(back, 200) << portrait.dump();
    EXPECT_EQ(portrait["orientation"], "portrait");
    EXPECT_EQ(live.get("/api/state")["model"]["width"], 320);
    expectBarsSpan(320);
    expectStatusBarAsShot(320);
}

TEST_F(LiveDeviceTest, BadRequestsGetAClearErrorAndChangeNothing) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    const json before = live.get("/api/state");
    struct Case {
        const char* path;
        std::string body;
        int status;
    };
    const Case posts[] = {
        {"/api/touch", "{", 400},
        {"/api/touch", "[1, 2]", 400},
        {"/api/touch", R"({"phase": "began", "x": 10})", 400},
        {"/api/touch", R"({"phase": "pressed", "x": 10, "y": 10})", 400},
        {"/api/touch", R"({"phase": "began", "x": "ten", "y": 10})", 400},
        {"/api/touch", R"({"phase": "began", "x": 10, "y": 10, "pressure": 1})", 400},
        {"/api/touch", R"({"phase": "began", "x": 321, "y": 10})", 400},
        {"/api/touch", R"({"phase": "began", "x": 10, "y": -0.5})", 400},
        {"/api/touch", R"({"phase": "began", "x": 1e308, "y": 1e308})", 400},
        {"/api/clock", R"({"advance": -5})", 400},
        {"/api/clock", R"({"advance": 0})", 400},
        {"/api/clock", R"({"advance": 1e12})", 400},
        {"/api/clock", R"({"advance": "300"})", 400},
        {"/api/clock", R"({"advance": 1e999})", 400},
        {"/api/battery", R"({"current": 50})", 400},
        {"/api/battery", R"({"current": -1, "max": 100})", 400},
        {"/api/battery", R"({"current": 99999999999, "max": 100})", 400},
        {"/api/battery", R"({"current": 5.5, "max": 100})", 400},
        {"/api/battery", R"({"none": true, "host": true})", 400},
        {"/api/battery", R"({"none": false})", 400},
        {"/api/battery", R"({"status": "Exploding"})", 400},
        {"/api/battery", std::string(20000, ' '), 413},
        {"/api/rotate", R"({"orientation": "upside down"})", 400},
        {"/api/rotate", R"({"orientation": 90})", 400},
        {"/api/rotate", R"({"turn": "landscape"})", 400},
        {"/api/rotate", "landscape", 400},
        {"/api/lock", R"({"seconds": 0})", 400},
        {"/api/lock", R"({"seconds": 604801})", 400},
        {"/api/lock", R"({"seconds": "3600"})", 400},
        {"/api/lock", R"({"minutes": 60})", 400},
        {"/api/lock", "", 400},
        {"/api/clock", R"({"rate": -1})", 400},
        {"/api/clock", R"({"rate": 3601})", 400},
        {"/api/clock", R"({"rate": "fast"})", 400},
        {"/api/clock", R"({"rate": "60x"})", 400},
        {"/api/clock", R"({"advance": 300, "rate": 60})", 400},
        {"/api/clock", R"({})", 400},
        {"/api/battery", R"({"discharge": -1})", 400},
        {"/api/battery", R"({"charge": 1001})", 400},
        {"/api/battery", R"({"discharge": "12"})", 400},
        {"/api/battery", R"({"discharge": 12, "charge": 40})", 400},
        {"/api/battery", R"({"discharge": 12, "current": 50, "max": 100})", 400},
        {"/api/battery", R"({"hold": false})", 400},
        {"/api/battery", R"({"hold": true, "from": 5})", 400},
        // A replay names an offered recording, never a file.
        {"/api/battery", R"({"replay": "/etc/passwd"})", 400},
        {"/api/battery", R"({"replay": "../recordings/working-day.dat"})", 400},
        {"/api/battery", R"({"replay": "host/../../etc/passwd"})", 400},
        {"/api/battery", R"({"replay": ""})", 400},
        {"/api/battery", R"({"replay": 1})", 400},
        {"/api/battery", R"({"replay": "working-day.dat", "from": 5})", 400},
        {"/api/battery", R"({"replay": "working-day.dat", "rate": 5})", 400},
        // A screen recording's name is a plain file name in the device's recordings folder.
        {"/api/recording", R"({"start": "../escape"})", 400},
        {"/api/recording", R"({"start": "/tmp/escape"})", 400},
        {"/api/recording", R"({"start": ".hidden"})", 400},
        {"/api/recording", R"({"start": ""})", 400},
        {"/api/recording", R"({"start": 5})", 400},
        {"/api/recording", R"({"start": "day", "stop": true})", 400},
        {"/api/recording", R"({"stop": false})", 400},
        {"/api/recording", R"({})", 400},
        {"/api/recording", R"({"stop": true})", 409},
        {"/api/nothing", "{}", 404},
    };
    for (const Case& c : posts) {
        const auto [status, body] = live.post(c.path, c.body);
        EXPECT_EQ(status, c.status) << c.path << " " << c.body.substr(0, 80);
        EXPECT_TRUE(body.contains("error") && body["error"].is_string() && !body["error"].get<std::string>().empty())
            << c.path << " " << c.body.substr(0, 80) << " gave " << body.dump();
    }
    const std::pair<const char*, int> gets[] = {
        {"/api/views", 400}, {"/api/views?process=Nobody", 404}, {"/api/log?after=x", 400},
        {"/api/nothing", 404}, {"/../../../etc/passwd", 404}, {"/%2e%2e/%2e%2e/etc/passwd", 404},
        {"/api/recording.webm", 400}, {"/api/recording.webm?name=..%2F..%2Fetc%2Fpasswd", 400},
        {"/api/recording.webm?name=never-made", 404},
    };
    for (const auto& [path, expected] : gets) {
        auto result = live.client().get(path);
        ASSERT_TRUE(result) << path;
        EXPECT_EQ(result->status, expected) << path;
        EXPECT_EQ(result->body.find("root:"), std::string::npos) << path;
    }
    // Another site, through the user's browser: neither a foreign Host nor a foreign Origin gets in.
    auto client = live.client();
    auto foreignHost = client.get("/api/state", {{"Host", "evil.example"}});
    ASSERT_TRUE(foreignHost);
    EXPECT_EQ(foreignHost->status, 403);
    auto foreignOrigin = client.post("/api/home", "", {{"Origin", "http://evil.example"}}, "text/plain");
    ASSERT_TRUE(foreignOrigin);
    EXPECT_EQ(foreignOrigin->status, 403);

    const json after = live.get("/api/state");
    EXPECT_EQ(after["processes"], before["processes"]) << "no host was restarted";
    EXPECT_EQ(after["clock"], before["clock"]);
    EXPECT_EQ(after["battery"], before["battery"]);
    EXPECT_EQ(after["batteryModel"], before["batteryModel"]);
    EXPECT_EQ(after["clockMode"], before["clockMode"]);
    EXPECT_EQ(after["foreground"], before["foreground"]);
    EXPECT_EQ(after["orientation"], "portrait");
    EXPECT_FALSE(fs::exists(device / Device::screenRecordingsFolder)) << "no recording was started";
    EXPECT_FALSE(fs::exists(folder.root() / "escape.webm"));
}

// The page's screen recording over HTTP: one at a time, its file served by
// name once it ended, and that file the device's screen as a video.
TEST_F(LiveDeviceTest, AScreenRecordingIsMadeInTheDeviceFolderAndServedByName) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    ASSERT_TRUE(eventually([&] { return live.get("/api/state")["screen"].get<int>() > 0; }));
    EXPECT_EQ(live.get("/api/recording"), json({{"recording", nullptr}}));

    EXPECT_EQ(live.post("/api/recording", R"({"start": "day-1"})"), std::pair(200, json({{"recording", "day-1"}})));
    EXPECT_EQ(live.get("/api/recording"), json({{"recording", "day-1"}}));
    EXPECT_EQ(live.post("/api/recording", R"({"start": "day-2"})").first, 409);
    EXPECT_EQ(live.client().get("/api/recording.webm?name=day-1")->status, 409) << "it runs still";
    EXPECT_EQ(live.post("/api/clock", R"({"advance": 300})").first, 200);
    const auto [status, stopped] = live.post("/api/recording", R"({"stop": true})");
    ASSERT_EQ(status, 200) << stopped.dump();
    EXPECT_EQ(stopped["stopped"], "day-1");
    EXPECT_EQ(stopped["recording"], nullptr);

    const fs::path file = device / Device::screenRecordingsFolder / "day-1.webm";
    ASSERT_TRUE(fs::exists(file));
    EXPECT_EQ(stopped["bytes"], fs::file_size(file));
    const auto served = live.client().get("/api/recording.webm?name=day-1");
    ASSERT_TRUE(served);
    EXPECT_EQ(served->status, 200);
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(served->body == std::string(std::istreambuf_iterator<char>(in), {}));
    // The home screen, then its status bar's clock five minutes on.
    const DecodedVideo video = DecodedVideo::read(file);
    EXPECT_EQ(video.width, 640);
    EXPECT_EQ(video.height, 1136);
    EXPECT_GE(video.pictures.size(), 2u);
    EXPECT_GE(video.durationMs, 83);
}

// The number of times `text` occurs in `in`.
std::size_t count(const std::string& in, const std::string& text) {
    std::size_t found = 0;
    for (auto at = in.find(text); at != std::string::npos; at = in.find(text, at + text.size())) ++found;
    return found;
}

// The vertices of the first path of that class and process in a chart's SVG.
std::size_t pathVertices(const std::string& svg, const std::string& role, const std::string& process) {
    const auto at = svg.find("class=\"" + role + "\" data-process=\"" + process + "\"");
    if (at == std::string::npos) return 0;
    const auto begin = svg.find(" d=\"", at), end = svg.find('"', begin + 4);
    const std::string d = svg.substr(begin, end - begin);
    return count(d, "M") + count(d, "L");
}

TEST_F(LiveDeviceTest, TheBatteryFollowsAModelAndTheClockARateSetOverTheApiAndTheDayIsCharted) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    ASSERT_TRUE(eventually([&] { return bar(live).value("drawCount", 0) > 0; }));
    const int drawnAtStart = bar(live)["drawCount"];

    // 24 % an hour off 57 %: two hundredths each sample, so the bar takes
    // each; 33 % an hour on, shown from the sample at 3600 s; held, it stays.
    auto [status, answer] = live.post("/api/battery", R"({"discharge": 24})");
    ASSERT_EQ(status, 200) << answer.dump();
    EXPECT_EQ(answer["model"]["kind"], "discharge");
    EXPECT_EQ(answer["model"]["rate"], 24);
    EXPECT_EQ(live.get("/api/state")["batteryModel"], answer["model"]);
    ASSERT_EQ(live.post("/api/clock", R"({"advance": 3600})").first, 200);
    EXPECT_EQ(live.get("/api/state")["battery"], json::parse(R"({"current": 33, "max": 100, "status": "Discharging"})"));
    EXPECT_DOUBLE_EQ(bar(live)["lastReading"].get<double>(), 0.33);
    EXPECT_EQ(bar(live)["drawCount"], drawnAtStart + 12);
    ASSERT_EQ(live.post("/api/battery", R"({"hold": true})").first, 200);
    ASSERT_EQ(live.post("/api/clock", R"({"advance": 600})").first, 200);
    EXPECT_EQ(live.get("/api/state")["battery"]["current"], 33);

    // The chart so far: the bar's steps, one level each repaint, its samples every 300 s.
    const int drawn = bar(live)["drawCount"];
    auto chart = live.client().get("/api/day.svg");
    ASSERT_TRUE(chart && chart->status == 200);
    EXPECT_NE(chart->body.find("<svg"), std::string::npos);
    EXPECT_EQ(pathVertices(chart->body, "bar-steps", "SpringBoard"), 2u * drawn) << chart->body.substr(0, 2000);
    EXPECT_EQ(count(chart->body, "class=\"repaint\" data-process=\"SpringBoard\""), std::size_t(drawn));
    EXPECT_EQ(count(chart->body, "class=\"sample\" data-process=\"SpringBoard\""), 4200u / 300);
    EXPECT_NE(chart->body.find("class=\"charge\""), std::string::npos);

    // A shipped recording, by name; this machine's own are offered beside it.
    const json recordings = live.get("/api/recordings");
    EXPECT_NE(std::find(recordings.begin(), recordings.end(),
                        json::parse(R"({"name": "working-day.dat", "source": "example"})")),
              recordings.end())
        << recordings.dump();
    std::tie(status, answer) = live.post("/api/battery", R"({"replay": "overnight-charge.dat"})");
    ASSERT_EQ(status, 200) << answer.dump();
    EXPECT_EQ(answer["model"]["kind"], "replay");
    ASSERT_EQ(live.post("/api/battery", R"({"charge": 40})").first, 200);
    EXPECT_EQ(live.get("/api/state")["batteryModel"]["kind"], "charge");

    // The clock's rate, and back to standing still.
    std::tie(status, answer) = live.post("/api/clock", R"({"rate": 3600})");
    ASSERT_EQ(status, 200) << answer.dump();
    EXPECT_EQ(answer["clockMode"], "3600x");
    ASSERT_TRUE(eventually([&] { return live.get("/api/state")["clock"].get<double>() > 4200 + 600; }));
    std::tie(status, answer) = live.post("/api/clock", R"({"rate": "manual"})");
    ASSERT_EQ(status, 200) << answer.dump();
    EXPECT_EQ(answer["clockMode"], "manual");
    const double stood = answer["clock"];
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(live.get("/api/state")["clock"].get<double>(), stood);
    std::tie(status, answer) = live.post("/api/clock", R"({"rate": "real"})");
    EXPECT_EQ(answer["clockMode"], "real");
}

// The device's server-sent events as they come, read on a thread of its own
// until the server ends: the device is stopped when this goes, if it was not.
class EventsHeard {
public:
    explicit EventsHeard(LiveDeviceProcess& live)
        : live_(live), reader_([this, client = live.client()] {
              client.stream("/api/events", [this](std::string_view data) {
                  std::lock_guard lock(mutex_);
                  received_.append(data);
                  return true;
              });
          }) {}
    ~EventsHeard() {
        live_.stop(SIGTERM);
        reader_.join();
    }

    // Whether `text` came so far.
    bool heard(const std::string& text) {
        std::lock_guard lock(mutex_);
        return received_.find(text) != std::string::npos;
    }
    // Whether `text` comes, in a while.
    bool seen(const std::string& text) {
        return eventually([&] { return heard(text); });
    }

private:
    LiveDeviceProcess& live_;
    std::mutex mutex_;
    std::string received_;
    std::thread reader_;
};

// `quorvel-sim battery` on a device that runs: the device follows the model
// the verb leaves in its folder from then on, and a fixed charge set beside
// it ends the model, as the page's own controls do.
TEST_F(LiveDeviceTest, TheBatteryVerbOnARunningDeviceTakesEffectAtOnce) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    ASSERT_EQ(live.post("/api/clock", R"({"advance": 600})").first, 200);
    auto battery = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {QUORVEL_SIM, "battery", "--device", device.string()});
        const auto verb = runCommand(arguments);
        EXPECT_EQ(verb.exitCode, 0) << verb.err;
    };
    auto model = [&] { return live.get("/api/state")["batteryModel"]; };

    battery({"--discharge", "12"});
    ASSERT_TRUE(eventually([&] { return model().value("kind", "") == "discharge"; })) << model();
    EXPECT_EQ(model()["start"]["time"], 600.0) << "it runs from when the device heard of it";
    ASSERT_EQ(live.post("/api/clock", R"({"advance": 3600})").first, 200);
    EXPECT_EQ(live.get("/api/state")["battery"], json::parse(R"({"current": 45, "max": 100, "status": "Discharging"})"));
    EXPECT_DOUBLE_EQ(bar(live)["lastReading"].get<double>(), 0.45);

    battery({"--current", "80", "--max", "100"});
    ASSERT_TRUE(eventually([&] { return model().is_null(); })) << model();
    ASSERT_EQ(live.post("/api/clock", R"({"advance": 3600})").first, 200);
    EXPECT_EQ(live.get("/api/state")["battery"], json::parse(R"({"current": 80, "max": 100, "status": "Discharging"})"));
    EXPECT_DOUBLE_EQ(bar(live)["lastReading"].get<double>(), 0.8);
}

TEST_F(LiveDeviceTest, TheEventStreamTellsOfScreenChangesAndProcesses) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    EventsHeard events(live);
    auto seen = [&](const std::string& text) { return events.seen(text); };
    // Give the stream a moment to be open before anything happens.
    std::this_thread::sleep_for(200ms);
    live.post("/api/touch", R"({"phase": "began", "x": 120, "y": 70})");
    EXPECT_TRUE(seen("event: screen\n"));
    live.post("/api/touch", R"({"phase": "cancelled", "x": 0, "y": 0})");
    runCommand({(device / Device::killallPath).string(), "-9", "SpringBoard"});
    EXPECT_TRUE(seen(R"("event":"ended","name":"SpringBoard")"));
    EXPECT_TRUE(seen(R"("event":"started","name":"SpringBoard")"));
    // The stream ends with the server; a keep-alive line comes at the latest then.
    live.stop(SIGTERM);
}

}  // namespace

namespace {

// A flow's text posted to the device runs on it as it stands; the answer
// comes at once, and each step's result follows as a "flow" event.
TEST_F(LiveDeviceTest, APostedFlowRunsOnTheDeviceAndTellsOfEachStepAsItGoes) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    EventsHeard events(live);
    auto seen = [&](const std::string& text) { return events.seen(text); };
    // The stream is open once it tells of a move of the clock.
    ASSERT_TRUE(eventually([&] {
        live.post("/api/clock", R"({"advance": 1})");
        return events.heard("event: clock\n");
    }));

    const auto [status, answer] = live.post("/api/flow", "name: Into the Settings app\nsteps:\n  - tapOn: Settings\n"
                                                         "  - assertForeground: Preferences\n"
                                                         "  - assertVisible: {text: Nowhere, timeout: 2}\n");
    ASSERT_EQ(status, 200) << answer.dump();
    EXPECT_EQ(answer, json({{"flow", "Into the Settings app"}, {"steps", 3}}));
    const auto busy = live.post("/api/flow", "steps: [home]\n");
    EXPECT_EQ(busy.first, 409) << busy.second.dump();

    EXPECT_TRUE(seen(R"("event":"started","flow":"Into the Settings app","steps":3)"));
    EXPECT_TRUE(seen(R"("label":"tapOn: Settings","line":3,"outcome":"passed")"));
    EXPECT_TRUE(seen(R"("label":"assertForeground: Preferences","line":4,"outcome":"passed")"));
    EXPECT_TRUE(seen(R"(no view of Preferences shows \"Nowhere\" on screen)"));
    EXPECT_TRUE(seen(R"("event":"ended","flow":"Into the Settings app","passed":false)"));
    EXPECT_EQ(live.get("/api/state")["foreground"], "Preferences");
    EXPECT_TRUE(fs::exists(device / "flow-artifacts/flow/failure.png"));

    // A flow that cannot be read, or that names a file of the machine's, runs nothing.
    const std::vector<std::pair<std::string, std::string>> refused{
        {"steps:\n  - fly\n", "the flow, line 2, column 5: unknown command \"fly\""},
        {"steps:\n  - runFlow: ../../secret.yaml\n", "the flow, line 2, column 14: a flow sent to the device stands alone"},
        {"{\"steps\": 3}", "the flow, line 1, column 11: steps is a list of steps"},
    };
    for (const auto& [flow, error] : refused) {
        const auto [refusal, why] = live.post("/api/flow", flow);
        EXPECT_EQ(refusal, 400) << flow;
        EXPECT_TRUE(why.value("error", "").starts_with(error)) << why.dump();
    }
    EXPECT_EQ(live.get("/api/state")["foreground"], "Preferences");
    live.stop(SIGTERM);
}

// An event stream that comes back after a stretch of animation (the status
// bar's clock at an hour a second: a new picture every device minute) names
// the last event it saw, and gets every battery and process event it missed,
// and none of the pictures, which were news only as they came.
TEST_F(LiveDeviceTest, AnEventStreamBackAfterManyPicturesGetsEveryEventItMissed) {
    const fs::path device = makeDevice("device", 57, 100);
    LiveDeviceProcess live(device);
    const auto screenNow = [&] { return live.get("/api/state")["screen"].get<std::uint64_t>(); };
    // The events of the device from the one after `after`, until one holds `last`.
    auto eventsAfter = [&](const std::string& after, const std::string& last) {
        std::string received;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        live.client().stream(
            "/api/events",
            [&](std::string_view data) {
                received.append(data);
                return received.find(last) == std::string::npos && std::chrono::steady_clock::now() < deadline;
            },
            {{"Last-Event-ID", after}});
        return received;
    };
    ASSERT_EQ(live.post("/api/battery", R"({"current": 58, "max": 100})").first, 200);
    const std::string seen = eventsAfter("0", R"("current":58)");
    const auto id = seen.rfind("id: ", seen.find(R"("current":58)"));
    ASSERT_NE(id, std::string::npos) << seen;
    const std::string lastSeen = seen.substr(id + 4, seen.find('\n', id) - id - 4);

    ASSERT_EQ(live.post("/api/battery", R"({"current": 59, "max": 100})").first, 200);
    runCommand({(device / Device::killallPath).string(), "-9", "SpringBoard"});
    ASSERT_TRUE(eventually([&] { return live.get("/api/state")["processes"][0]["starts"] == 2; }));
    const std::uint64_t before = screenNow();
    ASSERT_EQ(live.post("/api/clock", R"({"rate": 3600})").first, 200);
    ASSERT_TRUE(eventually([&] { return screenNow() >= before + 500; }, 60s)) << screenNow() - before;
    ASSERT_EQ(live.post("/api/clock", R"({"rate": "manual"})").first, 200);
    ASSERT_EQ(live.post("/api/battery", R"({"current": 60, "max": 100})").first, 200);

    const std::string missed = eventsAfter(lastSeen, R"("current":60)");
    EXPECT_NE(missed.find(R"("current":59)"), std::string::npos) << missed.substr(0, 2000);
    EXPECT_NE(missed.find(R"("event":"ended","name":"SpringBoard")"), std::string::npos);
    EXPECT_NE(missed.find(R"("event":"started","name":"SpringBoard")"), std::string::npos);
    EXPECT_NE(missed.find(R"("current":60)"), std::string::npos);
    EXPECT_EQ(missed.find(R"("current":58)"), std::string::npos) << "the event named was seen already";
    EXPECT_EQ(missed.find("event: screen\n"), std::string::npos) << "the pictures are news only as they come";
}

}  // namespace
