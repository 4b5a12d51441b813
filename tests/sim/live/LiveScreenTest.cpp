// The live device's screen as its watchers get it, in-process, with the real
// host programs: a change brings only the rectangles its host repainted, an
// update from an old picture equals the screen there, and an application
// switch or a host started again brings the whole screen. And a home screen that keeps dying at once
// is started again ever more slowly while the device goes on answering.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <thread>

#include "Device.h"
#include "InstallLayout.h"
#include "LiveDevice.h"
#include "support/BarOnDevice.h"
#include "support/Eventually.h"
#include "support/TemporaryDevice.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// A rectangle in screen points, as the view tree gives frames.
struct PointRect {
    double x = 0, y = 0, width = 0, height = 0;
    double centreX() const { return x + width / 2; }
    double centreY() const { return y + height / 2; }
};

PointRect frameOf(const json& view) {
    const json& f = view.at("frame");
    return {f[0].get<double>(), f[1].get<double>(), f[2].get<double>(), f[3].get<double>()};
}

// Every view of the tree, depth first, that `matches`.
void collect(const json& tree, const std::function<bool(const json&)>& matches, std::vector<json>& found) {
    if (!tree.is_object()) return;
    if (matches(tree)) found.push_back(tree);
    if (tree.contains("subviews"))
        for (const auto& child : tree["subviews"]) collect(child, matches, found);
}

std::optional<PointRect> viewShowing(const json& tree, const std::string& text) {
    std::vector<json> found;
    collect(tree, [&](const json& view) { return view.value("text", "") == text; }, found);
    if (found.empty()) return std::nullopt;
    return frameOf(found.front());
}

// The switch in the row of the label showing `text`.
std::optional<PointRect> switchBeside(const json& tree, const std::string& text) {
    const auto label = viewShowing(tree, text);
    if (!label) return std::nullopt;
    std::vector<json> switches;
    collect(tree, [](const json& view) { return view.value("class", "") == "UISwitch"; }, switches);
    for (const json& view : switches) {
        const PointRect frame = frameOf(view);
        if (frame.y <= label->centreY() && label->centreY() <= frame.y + frame.height) return frame;
    }
    return std::nullopt;
}

// A watcher's own copy of the screen, built from updates alone: straight RGBA.
struct Watcher {
    std::uint64_t sequence = 0;
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;

    // Takes the update; false when it does not fit the screen. One without
    // tiles moves the sequence on too: the screen went back to a picture that
    // equals the one the watcher has.
    bool apply(const ScreenUpdate& update) {
        if (update.tiles.empty()) {
            sequence = update.sequence;
            return true;
        }
        if (pixels.empty()) {
            width = update.pixelWidth;
            height = update.pixelHeight;
            pixels.assign(std::size_t(width) * height * 4, 0);
        }
        for (const ScreenTile& tile : update.tiles) {
            const ScreenRect& r = tile.rect;
            if (r.x < 0 || r.y < 0 || r.x + r.width > width || r.y + r.height > height ||
                tile.rgba.size() != std::size_t(r.width) * r.height * 4)
                return false;
            for (int row = 0; row < r.height; ++row)
                std::copy_n(tile.rgba.begin() + std::ptrdiff_t(row) * r.width * 4, std::size_t(r.width) * 4,
                            pixels.begin() + (std::ptrdiff_t(r.y + row) * width + r.x) * 4);
        }
        sequence = update.sequence;
        return true;
    }
};

std::vector<std::uint8_t> screenPixels(const LiveDevice& device, std::uint64_t* sequence = nullptr) {
    const ScreenPicture picture = device.screenPicture();
    if (sequence) *sequence = picture.sequence;
    return picture.image ? straightRgba(picture.image.get()) : std::vector<std::uint8_t>{};
}

// Brings the watcher up to date until it shows what the server shows (a
// host's picture may be ahead of its message for a moment); false when it
// never does.
bool catchesUp(const LiveDevice& device, Watcher& watcher) {
    return eventually([&] {
        if (!watcher.apply(device.screenUpdate(watcher.sequence))) return false;
        std::uint64_t sequence = 0;
        const auto shown = screenPixels(device, &sequence);
        return sequence == watcher.sequence && shown == watcher.pixels;
    }, 10s);
}

class LiveScreenTest : public ::testing::Test {
protected:
    // A device with the bar on and the battery at 57 %.
    fs::path makeDevice() { return makeBarOnDevice(folder.root() / "device"); }

    void tap(LiveDevice& device, double x, double y) {
        device.touch(TouchPhase::began, x, y);
        device.touch(TouchPhase::ended, x, y);
    }

    // Taps the view showing the text in that process; false when none shows it.
    bool tapText(LiveDevice& device, const std::string& process, const std::string& text) {
        std::optional<PointRect> frame;
        if (!eventually([&] { return (frame = viewShowing(device.views(process), text)).has_value(); })) return false;
        tap(device, frame->centreX(), frame->centreY());
        return true;
    }

    // Opens the Settings app on the Quorvel page; the Enabled switch's frame.
    std::optional<PointRect> openQuorvelPage(LiveDevice& device) {
        if (!tapText(device, "SpringBoard", "Settings")) return std::nullopt;
        if (!eventually([&] { return device.foreground() == "Preferences"; })) return std::nullopt;
        if (!tapText(device, "Preferences", "Quorvel")) return std::nullopt;
        std::optional<PointRect> toggle;
        eventually([&] { return (toggle = switchBeside(device.views("Preferences"), "Enabled")).has_value(); });
        return toggle;
    }

    TemporaryDevice folder;
};

TEST_F(LiveScreenTest, ATapBringsOnlyTheRectanglesThatChangedAndAnOldPictureCatchesUp) {
    LiveDevice device(makeDevice(), *DeviceModel::named("small"), true, InstallLayout::helperFolder());
    const auto toggle = openQuorvelPage(device);
    ASSERT_TRUE(toggle) << device.views("Preferences").dump();
    Watcher watcher;
    ASSERT_TRUE(catchesUp(device, watcher));
    const Watcher before = watcher;

    // One tap on the switch: its own pixels change, and the level bar at the
    // top goes as the bar is switched off; nothing else.
    tap(device, toggle->centreX(), toggle->centreY());
    const ScreenUpdate update = device.screenUpdate(before.sequence);
    ASSERT_FALSE(update.tiles.empty());
    EXPECT_GT(update.sequence, before.sequence);
    const double scale = device.model().scale;
    std::size_t bytes = 0;
    for (const ScreenTile& tile : update.tiles) {
        const ScreenRect& r = tile.rect;
        bytes += tile.rgba.size();
        const bool inSwitch = r.x >= int(toggle->x * scale) - 1 && r.y >= int(toggle->y * scale) - 1 &&
                              r.x + r.width <= int((toggle->x + toggle->width) * scale) + 2 &&
                              r.y + r.height <= int((toggle->y + toggle->height) * scale) + 2;
        const bool inStatusBar = r.y + r.height <= int(DeviceModel::statusBarHeight * scale);
        EXPECT_TRUE(inSwitch || inStatusBar) << r.x << "," << r.y << " " << r.width << "x" << r.height;
    }
    EXPECT_LE(bytes, 64u * 1024) << update.tiles.size() << " tiles";

    // Two more taps; a watcher still at the picture before all three gets
    // the union of what they changed, and then shows the screen.
    tap(device, toggle->centreX(), toggle->centreY());
    tap(device, toggle->centreX(), toggle->centreY());
    Watcher old = before;
    ASSERT_TRUE(old.apply(device.screenUpdate(old.sequence)));
    EXPECT_GT(old.sequence, update.sequence);
    std::uint64_t shownSequence = 0;
    const auto shown = screenPixels(device, &shownSequence);
    EXPECT_EQ(shownSequence, old.sequence);
    EXPECT_TRUE(shown == old.pixels) << "an update since an old picture differs from the screen";
    EXPECT_TRUE(device.screenUpdate(old.sequence).tiles.empty()) << "nothing changed since";
}

TEST_F(LiveScreenTest, AnApplicationSwitchARestartOrAnUnknownSequenceBringsTheWholeScreen) {
    LiveDevice device(makeDevice(), *DeviceModel::named("small"), true, InstallLayout::helperFolder());
    ASSERT_TRUE(eventually([&] { return device.screenSequence() > 0; }));
    const int width = device.model().pixelWidth(), height = device.model().pixelHeight();
    auto isWhole = [&](const ScreenUpdate& update) {
        return update.tiles.size() == 1 && update.tiles[0].rect.x == 0 && update.tiles[0].rect.y == 0 &&
               update.tiles[0].rect.width == width && update.tiles[0].rect.height == height;
    };
    EXPECT_TRUE(isWhole(device.screenUpdate(0)));
    EXPECT_TRUE(isWhole(device.screenUpdate(device.screenSequence() + 100))) << "a sequence the screen never had";

    ASSERT_TRUE(openQuorvelPage(device));
    const std::uint64_t inSettings = device.screenSequence();
    device.home();
    EXPECT_GT(device.screenSequence(), inSettings);
    EXPECT_TRUE(isWhole(device.screenUpdate(inSettings)));
    device.open("Preferences");
    EXPECT_TRUE(isWhole(device.screenUpdate(inSettings))) << "the home screen was shown in between";

    // A home screen started again draws its window anew: the whole screen,
    // even where the pictures agree.
    device.home();
    const std::uint64_t beforeRestart = device.screenSequence();
    const pid_t springBoard = device.state().processes[0].pid;
    ASSERT_EQ(kill(springBoard, SIGKILL), 0);
    ASSERT_TRUE(eventually([&] {
        return device.state().processes[0].starts == 2 && device.screenSequence() > beforeRestart;
    }));
    EXPECT_TRUE(isWhole(device.screenUpdate(beforeRestart)));
}

// A turn brings every watcher the whole screen at its turned size, however
// recent its picture, and touches are checked against the turned bounds.
TEST_F(LiveScreenTest, ATurnBringsTheWholeTurnedScreen) {
    LiveDevice device(makeDevice(), *DeviceModel::named("small"), true, InstallLayout::helperFolder());
    ASSERT_TRUE(eventually([&] { return device.screenSequence() > 0; }));
    auto expectWhole = [&](std::uint64_t since, int width, int height) {
        const ScreenUpdate update = device.screenUpdate(since);
        EXPECT_EQ(update.pixelWidth, width);
        EXPECT_EQ(update.pixelHeight, height);
        ASSERT_EQ(update.tiles.size(), 1u);
        EXPECT_EQ(update.tiles[0].rect.width, width);
        EXPECT_EQ(update.tiles[0].rect.height, height);
        EXPECT_EQ(cairo_image_surface_get_width(device.screenPicture().image.get()), width);
    };
    const std::uint64_t upright = device.screenSequence();
    EXPECT_EQ(device.rotate(Orientation::landscape).width, 568);
    EXPECT_GT(device.screenSequence(), upright);
    expectWhole(upright, 1136, 640);
    EXPECT_NO_THROW(tap(device, 560, 10));
    EXPECT_THROW(device.touch(TouchPhase::began, 10, 500), LiveFailure);

    const std::uint64_t turned = device.screenSequence();
    EXPECT_EQ(device.rotate(Orientation::landscape).orientation, Orientation::landscape);
    EXPECT_EQ(device.screenSequence(), turned) << "no turn, no new picture";
    EXPECT_EQ(device.rotate(std::nullopt).orientation, Orientation::portrait);
    expectWhole(turned, 640, 1136);
    EXPECT_EQ(device.state().screen.height, 568);
}

// The Settings app process plays a step as the settings verb does, through
// its own touches, and the screen shows what it led to when it returns; a
// step it cannot play is a result, not a failure of the device; and a
// hidden view says so in the tree.
TEST_F(LiveScreenTest, TheSettingsAppPlaysTheSettingsVerbsSteps) {
    LiveDevice device(makeDevice(), *DeviceModel::named("small"), true, InstallLayout::helperFolder());
    ASSERT_TRUE(eventually([&] { return device.screenSequence() > 0; }));
    EXPECT_THROW(device.playSettingsStep("open", {"Quorvel"}), LiveFailure) << "the Settings app does not run yet";
    device.open("Preferences");
    // The navigation bar's only button.
    auto backButton = [&] {
        std::vector<json> buttons;
        collect(device.views("Preferences"), [](const json& view) { return view.value("class", "") == "UIButton"; },
                buttons);
        return buttons.empty() ? json::object() : buttons.front();
    };
    ASSERT_TRUE(eventually([&] { return backButton().value("hidden", false); })) << "no page to go back to yet";

    EXPECT_EQ(device.playSettingsStep("open", {"Quorvel"}), json({{"action", ""}, {"warnings", json::array()}}));
    EXPECT_EQ(backButton().value("text", ""), "Settings");
    EXPECT_FALSE(backButton().contains("hidden"));
    const std::uint64_t before = device.screenSequence();
    EXPECT_EQ(device.playSettingsStep("toggle", {"enabled"})["action"], "");
    EXPECT_GT(device.screenSequence(), before) << "the switch's picture is on the screen when the step returns";
    EXPECT_EQ(device.settings()["enabled"], false);

    EXPECT_EQ(device.playSettingsStep("toggle", {"nothing"}),
              json({{"error", "no switch stores \"nothing\" on the page \"Quorvel\" (its rows: \"Enabled\", "
                              "\"Place\", \"Height\", \"Bar colours\", \"Respring\")"}}));
    EXPECT_EQ(device.playSettingsStep("step", {"height", "sideways"}), json({{"error", "usage: step ID +|-"}}));
    device.home();
    EXPECT_EQ(device.playSettingsStep("back", {}), json({{"action", ""}, {"warnings", json::array()}}))
        << "played in the Settings app, whichever is in front";
}

// A watcher that builds its screen from updates alone shows what the server
// shows after every step of a random series of taps, drags, clock moves,
// battery changes and application switches (a fixed start, so a failure
// comes back).
TEST_F(LiveScreenTest, AWatcherBuildingItsScreenFromUpdatesShowsTheScreenAfterRandomUse) {
    LiveDevice device(makeDevice(), *DeviceModel::named("small"), true, InstallLayout::helperFolder());
    ASSERT_TRUE(openQuorvelPage(device));
    Watcher watcher;
    ASSERT_TRUE(catchesUp(device, watcher));
    std::mt19937 random(15);
    auto anywhere = [&](double size) { return std::uniform_real_distribution<double>(0, size)(random); };
    const double width = device.model().width, height = device.model().height;
    for (int step = 0; step < 40; ++step) {
        const int action = std::uniform_int_distribution<int>(0, 9)(random);
        std::string what;
        try {
            if (action < 5) {
                const double x = anywhere(width), y = anywhere(height);
                what = "tap at " + std::to_string(x) + ", " + std::to_string(y);
                tap(device, x, y);
            } else if (action < 7) {
                double x = anywhere(width), y = anywhere(height);
                what = "drag from " + std::to_string(x) + ", " + std::to_string(y);
                device.touch(TouchPhase::began, x, y);
                for (int move = 0; move < 5; ++move) {
                    x = std::clamp(x + anywhere(60) - 30, 0.0, width);
                    y = std::clamp(y + anywhere(60) - 30, 0.0, height);
                    device.touch(TouchPhase::moved, x, y);
                }
                device.touch(TouchPhase::ended, x, y);
            } else if (action == 7) {
                what = "clock";
                device.advanceClock(300);
            } else if (action == 8) {
                what = "battery";
                device.changeBattery({.kind = BatteryChange::Kind::charge,
                                      .current = 10 + step * 2,
                                      .maximum = 100,
                                      .status = BatteryStatus::charging});
            } else {
                what = device.foreground() == "SpringBoard" ? "open" : "home";
                if (what == "open") device.open("Preferences");
                else device.home();
            }
        } catch (const LiveFailure& e) {
            // A host starting again after a respring the taps found.
            what += std::string(" (") + e.what() + ")";
        }
        ASSERT_TRUE(catchesUp(device, watcher)) << "step " << step << ": " << what << "; the watcher at "
                                                << watcher.sequence << ", the device at "
                                                << device.screenSequence() << " with " << device.foreground()
                                                << " in front";
    }
}

// A home screen that exits at once, every time: the device waits longer
// before each start, says so in its log, and answers meanwhile.
TEST_F(LiveScreenTest, AHomeScreenThatKeepsDyingIsRestartedEverMoreSlowly) {
    const fs::path programs = folder.root() / "programs";
    fs::create_directories(programs);
    std::ofstream(programs / "SpringBoard") << "#!/bin/sh\nexit 3\n";
    fs::permissions(programs / "SpringBoard", fs::perms::owner_all);
    LiveDevice device(makeDevice(), *DeviceModel::named("small"), true, programs);

    auto delays = [&] {
        std::vector<std::string> found;
        for (const auto& line : device.events().logLines(0)) {
            const std::string& text = std::get<LogEvent>(line.data).text;
            const auto at = text.find("starting it again in ");
            if (at != std::string::npos) found.push_back(text.substr(at + 21));
        }
        return found;
    };
    // The watchdog: three waits take 0.5 + 1 + 2 s.
    ASSERT_TRUE(eventually([&] { return delays().size() >= 3; }, 30s));
    const auto seen = delays();
    EXPECT_EQ(seen[0], "0.5 s");
    EXPECT_EQ(seen[1], "1 s");
    EXPECT_EQ(seen[2], "2 s");
    const DeviceState state = device.state();
    EXPECT_EQ(state.processes[0].name, "SpringBoard");
    EXPECT_GE(state.processes[0].starts, 3u);
    EXPECT_EQ(state.foreground, "SpringBoard");
}

}  // namespace
