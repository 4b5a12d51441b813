// The screen recorder on a live device in this process, its hosts the real
// host programs: a flow's steps on a manual clock come out held as the rule
// says and the same every time; watched, a manual clock plays in real time and
// a running one at its own rate; a name is a plain file name in the folder.

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <thread>

#include "BatteryChange.h"
#include "BatteryModelFile.h"
#include "support/DecodedVideo.h"
#include "InstallLayout.h"
#include "LiveDevice.h"
#include "ScreenRecorder.h"
#include "support/BarOnDevice.h"
#include "support/Eventually.h"
#include "support/TemporaryDevice.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;
namespace fs = std::filesystem;

// The centre of the first view of the tree, depth first, that `matches`.
std::optional<std::pair<double, double>> centreOf(const json& tree, const std::function<bool(const json&)>& matches) {
    if (!tree.is_object()) return std::nullopt;
    if (matches(tree)) {
        const json& f = tree.at("frame");
        return std::pair{f[0].get<double>() + f[2].get<double>() / 2, f[1].get<double>() + f[3].get<double>() / 2};
    }
    if (tree.contains("subviews"))
        for (const auto& child : tree["subviews"])
            if (auto found = centreOf(child, matches)) return found;
    return std::nullopt;
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The screen as a recording holds it: 0xAARRGGBB, top row first.
std::vector<std::uint32_t> pixelsOf(const ScreenPicture& picture) {
    cairo_surface_t* image = picture.image.get();
    cairo_surface_flush(image);
    const int width = cairo_image_surface_get_width(image), height = cairo_image_surface_get_height(image);
    const int stride = cairo_image_surface_get_stride(image) / 4;
    const auto* data = reinterpret_cast<const std::uint32_t*>(cairo_image_surface_get_data(image));
    std::vector<std::uint32_t> pixels;
    for (int y = 0; y < height; ++y) pixels.insert(pixels.end(), data + y * stride, data + y * stride + width);
    return pixels;
}

// How far apart two pictures of the same size are: the mean difference of a channel.
double meanDifference(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
    if (a.size() != b.size()) return 255;
    double sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        for (int shift = 0; shift < 24; shift += 8) sum += std::abs(int((a[i] >> shift) & 0xff) - int((b[i] >> shift) & 0xff));
    return sum / (3.0 * a.size());
}

class ScreenRecorderTest : public ::testing::Test {
protected:
    // A device with the bar on, its battery replaying a recorded day, so the
    // status bar shows the recording's time of day, not this machine's.
    fs::path makeDevice(const std::string& name) {
        const fs::path root = makeBarOnDevice(folder.root() / name);
        Device device = Device::open(root);
        const BatteryChange replay{.kind = BatteryChange::Kind::model,
                                   .model = BatteryModel::Kind::replay,
                                   .recording = (InstallLayout::recordingsFolder() / "working-day.dat").string()};
        const BatteryModel model = replay.startingAt(0, device.battery());
        const auto reading = model.at(0);
        device.updateBattery(reading.current, reading.maximum, reading.status);
        BatteryModelFile::write(device, model);
        return root;
    }

    std::unique_ptr<LiveDevice> start(const fs::path& root, double clockRate) {
        return std::make_unique<LiveDevice>(root, *DeviceModel::named("small"), clockRate,
                                            InstallLayout::helperFolder());
    }

    // Waits until the screen has shown the same picture for a while: a manual
    // clock's screen changes only when asked.
    static bool settled(LiveDevice& device) {
        std::uint64_t seen = 0;
        auto since = std::chrono::steady_clock::now();
        return eventually([&] {
            const std::uint64_t now = device.screenSequence();
            if (now == 0 || now != seen) {
                seen = now;
                since = std::chrono::steady_clock::now();
                return false;
            }
            return std::chrono::steady_clock::now() - since > 300ms;
        });
    }

    // The Settings app on Quorvel's page, settled; the Enabled switch's centre.
    static std::optional<std::pair<double, double>> openQuorvelPage(LiveDevice& device) {
        auto tapText = [&](const std::string& process, const std::string& text) {
            std::optional<std::pair<double, double>> centre;
            if (!eventually([&] {
                    return (centre = centreOf(device.views(process),
                                              [&](const json& view) { return view.value("text", "") == text; }))
                        .has_value();
                }))
                return false;
            device.touch(TouchPhase::began, centre->first, centre->second);
            device.touch(TouchPhase::ended, centre->first, centre->second);
            return true;
        };
        if (!tapText("SpringBoard", "Settings") || !eventually([&] { return device.foreground() == "Preferences"; }) ||
            !tapText("Preferences", "Quorvel"))
            return std::nullopt;
        std::optional<std::pair<double, double>> toggle;
        eventually([&] {
            toggle = centreOf(device.views("Preferences"),
                              [](const json& view) { return view.value("class", "") == "UISwitch"; });
            return toggle.has_value();
        });
        if (!settled(device)) return std::nullopt;
        return toggle;
    }

    // A manual run, step by step, as a flow drives it: the switch turned off,
    // the clock moved five minutes, the switch turned on, the clock moved an
    // hour (through the replay's changes, with pictures on the way).
    static void runSteps(LiveDevice& device, ScreenRecorder& recorder, std::pair<double, double> toggle) {
        for (int turn = 0; turn < 2; ++turn) {
            device.touch(TouchPhase::began, toggle.first, toggle.second);
            device.touch(TouchPhase::ended, toggle.first, toggle.second);
            recorder.step();
            device.advanceClock(turn == 0 ? 300 : 3600);
            recorder.step();
        }
    }

    TemporaryDevice folder;
};

TEST_F(ScreenRecorderTest, AFlowsStepsAreHeldAsTheRuleSaysFromTheFirstScreenToTheLast) {
    auto device = start(makeDevice("device"), DeviceClock::manualRate);
    const auto toggle = openQuorvelPage(*device);
    ASSERT_TRUE(toggle);
    const ScreenPicture first = device->screenPicture();

    ScreenRecorder recorder(*device);
    const fs::path file = recorder.start("steps", folder.root() / "recordings", ScreenRecorder::Pace::stepped);
    EXPECT_EQ(file, folder.root() / "recordings" / "steps.webm");
    EXPECT_EQ(recorder.current(), "steps");
    runSteps(*device, recorder, *toggle);
    const ScreenPicture last = device->screenPicture();
    EXPECT_EQ(recorder.stop(), file);
    EXPECT_FALSE(recorder.current());

    // The screen at the start, then one picture a step, each held until the
    // next: a quarter second where the clock stood still, the clock's moves at
    // an hour a second (300 s: 83 ms, 3600 s: 1 s); the last picture once more
    // where the video ends, a quarter second on.
    const DecodedVideo video = DecodedVideo::read(file);
    std::vector<std::int64_t> starts;
    for (const auto& picture : video.pictures) starts.push_back(picture.ms);
    EXPECT_EQ(starts, (std::vector<std::int64_t>{0, 250, 333, 583, 1583, 1833}));
    EXPECT_EQ(video.durationMs, 1833);
    ASSERT_FALSE(video.pictures.empty());
    EXPECT_EQ(video.width, device->model().pixelWidth());
    EXPECT_LT(meanDifference(video.pictures.front().pixels, pixelsOf(first)), 2.0);
    EXPECT_LT(meanDifference(video.pictures.back().pixels, pixelsOf(last)), 2.0);
}

// A person at the page, the clock manual: each picture lasts as long as it
// was on the screen, and a move of the clock adds its hour a second.
TEST_F(ScreenRecorderTest, AWatchedManualClockPlaysInRealTime) {
    auto device = start(makeDevice("device"), DeviceClock::manualRate);
    const auto toggle = openQuorvelPage(*device);
    ASSERT_TRUE(toggle);
    ScreenRecorder recorder(*device);
    const auto begun = std::chrono::steady_clock::now();
    const fs::path file = recorder.start("watched", folder.root());
    std::this_thread::sleep_for(600ms);
    device->touch(TouchPhase::began, toggle->first, toggle->second);
    device->touch(TouchPhase::ended, toggle->first, toggle->second);
    std::this_thread::sleep_for(600ms);
    device->advanceClock(1800);
    recorder.stop();
    const double elapsed = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begun).count();

    const DecodedVideo video = DecodedVideo::read(file);
    ASSERT_GE(video.pictures.size(), 3u);
    EXPECT_GE(video.pictures[1].ms, 600);
    EXPECT_GE(video.durationMs, 1200 + 500);
    EXPECT_LE(video.durationMs, elapsed + 500 + 1);
}

TEST_F(ScreenRecorderTest, TheSameStepsOnAManualClockGiveTheSameFile) {
    std::vector<std::string> files;
    for (const std::string name : {"first", "second"}) {
        auto device = start(makeDevice(name), DeviceClock::manualRate);
        const auto toggle = openQuorvelPage(*device);
        ASSERT_TRUE(toggle);
        ScreenRecorder recorder(*device);
        recorder.start("steps", folder.root() / name, ScreenRecorder::Pace::stepped);
        runSteps(*device, recorder, *toggle);
        files.push_back(bytesOf(recorder.stop()));
    }
    EXPECT_GT(files[0].size(), 0u);
    EXPECT_TRUE(files[0] == files[1]) << files[0].size() << " and " << files[1].size() << " bytes";
}

// A clock at 3600x for a few real seconds: the status bar's minute changes
// some sixty times a second, and the video lasts the device time recorded
// over 3600, as a day would last 24 s.
TEST_F(ScreenRecorderTest, ARunningClockPlaysAtItsOwnRate) {
    auto device = start(makeDevice("device"), 3600);
    ASSERT_TRUE(eventually([&] { return device->screenSequence() > 0; }));
    ScreenRecorder recorder(*device);
    const double before = device->clock();
    const std::uint64_t first = device->screenSequence();
    const fs::path file = recorder.start("fast", folder.root());
    const double started = device->clock();
    // Two seconds, and until the status bar's minute has changed forty times:
    // longer than two seconds on a busy or emulated device.
    std::this_thread::sleep_for(2s);
    ASSERT_TRUE(eventually([&] { return device->screenSequence() >= first + 40; }, 60s));
    const double stopping = device->clock();
    recorder.stop();
    const double after = device->clock();

    const DecodedVideo video = DecodedVideo::read(file);
    EXPECT_GE(video.durationMs, std::int64_t((stopping - started) / 3600 * 1000) - 1);
    EXPECT_LE(video.durationMs, std::int64_t((after - before) / 3600 * 1000) + 1);
    // The recorder follows the screen while it runs: pictures between the
    // first and the last. On a busy machine it misses those the screen replaced
    // before it took them, as any screen recorder does, so not all forty.
    EXPECT_GE(video.pictures.size(), 3u) << "the status bar's minute changed at least forty times";
    for (std::size_t i = 1; i < video.pictures.size(); ++i) EXPECT_GT(video.pictures[i].ms, video.pictures[i - 1].ms);
}

TEST_F(ScreenRecorderTest, ANameIsAPlainFileNameInTheFolder) {
    for (const std::string& name : std::vector<std::string>{"day", "day-1.take_2", std::string(RecordingName::longest, 'x')})
        EXPECT_TRUE(RecordingName::isPlain(name)) << name;
    for (const std::string& name : std::vector<std::string>{"", ".hidden", "..", "../up", "a/b", "/etc/passwd", "with space", "tab\t",
                                   "nul" + std::string(1, '\0'), "caf\xc3\xa9", std::string(RecordingName::longest + 1, 'x')})
        EXPECT_FALSE(RecordingName::isPlain(name)) << name;

    auto device = start(makeDevice("device"), DeviceClock::manualRate);
    ASSERT_TRUE(eventually([&] { return device->screenSequence() > 0; }));
    ScreenRecorder recorder(*device);
    const auto kindOf = [](const std::function<void()>& call) -> std::optional<RecordingError::Kind> {
        try {
            call();
        } catch (const RecordingError& e) {
            return e.kind();
        }
        return std::nullopt;
    };
    EXPECT_EQ(kindOf([&] { recorder.stop(); }), RecordingError::Kind::notRecording);
    EXPECT_EQ(kindOf([&] { recorder.start("../up", folder.root() / "recordings"); }), RecordingError::Kind::badName);
    EXPECT_FALSE(fs::exists(folder.root() / "up.webm"));
    EXPECT_FALSE(recorder.current());
    recorder.start("one", folder.root() / "recordings");
    EXPECT_EQ(kindOf([&] { recorder.start("two", folder.root() / "recordings"); }),
              RecordingError::Kind::alreadyRecording);
    EXPECT_EQ(recorder.current(), "one");
    recorder.stop();
    EXPECT_FALSE(fs::exists(folder.root() / "recordings" / "two.webm"));
    // A recording that runs when the recorder goes is ended with a whole file.
    {
        ScreenRecorder going(*device);
        going.start("left-running", folder.root() / "recordings");
    }
    EXPECT_FALSE(DecodedVideo::read(folder.root() / "recordings" / "left-running.webm").pictures.empty());
}

}  // namespace
