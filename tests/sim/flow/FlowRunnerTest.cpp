// Flows run in this process on fresh live devices, their hosts real
// processes: a flow does what it says through the device, a check that does
// not hold says what it expected and what it saw and keeps the screen, and a
// flow on a manual clock gives the same pictures byte for byte on every run.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "FlowDevice.h"
#include "FlowFile.h"
#include "FlowRunner.h"
#include "support/PngImage.h"
#include "support/TemporaryDevice.h"

namespace {

namespace fs = std::filesystem;
using Outcome = FlowStepResult::Outcome;

// Reads in binary so the bytes compare exactly, with no newline translation. A file that cannot be
// opened gives an empty string, not an error, so two missing files would compare equal. The tests
// that compare whole files therefore check the size of one of them first.
std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// GoogleTest builds a new fixture for each test, so goldens and artifacts carry over between runs
// inside one test but not from one test to the next.
class FlowRunnerTest : public ::testing::Test {
protected:
    // The flow in `text`, read from a file in the test's folder and run on a
    // fresh device; its pictures in `artifacts`.
    FlowResult run(const std::string& text, const std::string& artifacts = "artifacts", bool updateGoldens = false) {
        // Each run overwrites the same flow.yaml. Goldens land in a goldens folder beside it,
        // whatever `artifacts` is, which lets a later run in the same test compare with what an
        // earlier one wrote.
        const fs::path file = folder.root() / "flow.yaml";
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // it is read back.
        std::ofstream(file) << text;
        const auto flow = FlowFile::read(file);
        auto device = FlowDevice::fresh(flow->device, nullptr);
        // Copied out because the device is destroyed when run returns; a test can then still ask
        // whether its folder is gone.
        deviceFolder = device->folder();
        // Declared after the device it works on, so it is destroyed before it.
        FlowRunner runner(*device, {folder.root() / artifacts, folder.root() / "mismatches", updateGoldens});
        return runner.run(*flow);
    }

    static std::string failures(const FlowResult& result) {
        std::string text;
        for (const auto& step : result.steps) text += step.text() + "\n";
        return text;
    }

    // Outlives each run's device, so pictures, videos and goldens can still be read once run has
    // returned.
    TemporaryDevice folder;
    fs::path deviceFolder;
};

TEST_F(FlowRunnerTest, TurningTheBarOnShowsItAfterARespring) {
    const FlowResult result = run(R"(
device: {defaults: {enabled: false, barHeight: 3.0}}
steps:
  - tapOn: Settings
  - assertForeground: Preferences
  - tapOn: Quorvel
  - toggle: enabled
  - assertSetting: {enabled: true, barHeight: 3}
  - tapOn: Respring
  - assertForeground: SpringBoard
  - assertBar: {process: SpringBoard, reading: 0.8, frame: [0, 0, 320, 3], shown: true}
  - takeScreenshot: bar-on
)");
    ASSERT_TRUE(result.passed) << failures(result);
    ASSERT_EQ(result.steps.size(), 9u);
    for (const auto& step : result.steps) EXPECT_EQ(step.outcome, Outcome::passed) << step.text();
    ASSERT_EQ(result.attachments.size(), 1u);
    EXPECT_EQ(result.attachments[0], folder.root() / "artifacts/bar-on.png");
    PngImage picture(result.attachments[0]);
    ASSERT_TRUE(picture.valid());
    // The screen is 320 points wide, so a point is two pixels, and the pixel checks below count in
    // pixels.
    ASSERT_EQ(picture.width(), 640);
    // Green (above 65 %) over the first 80 % of the width, three points high.
    EXPECT_GT(picture.at(10, 2).g, 150);
    EXPECT_LT(picture.at(10, 2).r, 100);
    // 80 % of 640 pixels is 512, so x = 500 lies just inside the filled part.
    EXPECT_GT(picture.at(500, 2).g, 150);
    // Three points are pixel rows 0 to 5: row 2 is in the bar and row 8 is under it.
    EXPECT_FALSE(near(picture.at(10, 2), picture.at(10, 8), 8)) << "the bar ends below 3 points";
    EXPECT_FALSE(fs::exists(deviceFolder)) << "the fresh device's folder is removed with it";
}

TEST_F(FlowRunnerTest, AFailedCheckSaysWhatItExpectedAndSawAndKeepsTheScreen) {
    const FlowResult result = run(R"(
device: {defaults: {enabled: true}}
steps:
  - assertForeground: SpringBoard
  - assertBar: {reading: 0.5, drawn: 1000, timeout: 0.3}
  - home
)");
    ASSERT_FALSE(result.passed);
    ASSERT_EQ(result.steps.size(), 2u) << "no step runs after a failure";
    ASSERT_TRUE(result.failure);
    EXPECT_EQ(result.failure->place->line, 5);
    // The 58 counts bytes, not characters: ± takes two in UTF-8. The cut falls right after the
    // second "expected", so what was seen for drawn is left open. Both mismatches must be in the
    // one message.
    EXPECT_EQ(result.failure->detail.substr(0, 58), "reading: expected 0.5 ± 0.0005, seen 0.8; drawn: expected");
    EXPECT_GE(result.failure->seconds, 0.3) << "retried until its timeout";
    ASSERT_EQ(result.failure->attachments.size(), 2u);
    EXPECT_TRUE(PngImage(folder.root() / "artifacts/failure.png").valid());
    const auto views = nlohmann::json::parse(bytesOf(folder.root() / "artifacts/failure-views.json"));
    EXPECT_EQ(views["process"], "SpringBoard");
    EXPECT_EQ(views["views"]["class"], "UIWindow");
}

TEST_F(FlowRunnerTest, PicturesAreTheSameByteForByteOnEveryRunAndAgainstTheirGoldens) {
    const std::string flow = R"(
steps:
  - tapOn: Settings
  - tapOn: Quorvel
  - toggle: enabled
  - takeScreenshot: page
  - assertScreenshot: {name: page, region: [0, 64, 320, 100]}
)";
    const FlowResult first = run(flow, "first");
    ASSERT_TRUE(first.passed) << failures(first);
    // No golden exists yet, so the first run writes one and passes, saying so in the step's
    // detail.
    EXPECT_EQ(first.steps.back().detail, "golden written: " + (folder.root() / "goldens/page.png").string());
    const FlowResult second = run(flow, "second");
    ASSERT_TRUE(second.passed) << failures(second);
    EXPECT_EQ(second.steps.back().detail, "") << "compared with the golden the first run wrote";
    const std::string picture = bytesOf(folder.root() / "first/page.png");
    // Rules out the case where both pictures are missing and so compare as equal empty strings.
    EXPECT_GT(picture.size(), 1000u);
    EXPECT_EQ(picture, bytesOf(folder.root() / "second/page.png"));
    PngImage golden(folder.root() / "goldens/page.png");
    EXPECT_EQ(golden.width(), 640);
    // The golden holds just the region: 320 by 100 points at two pixels a point gives 640 by 200.
    EXPECT_EQ(golden.height(), 200);

    // The switch turned back: the golden's part of the screen differs.
    const FlowResult changed = run(R"(
steps:
  - tapOn: Settings
  - tapOn: Quorvel
  - assertScreenshot: {name: page, region: [0, 64, 320, 100], timeout: 0.2}
)", "third");
    ASSERT_FALSE(changed.passed);
    // The number of differing pixels is left out of the match; only the wording, the golden's path
    // and the limit are fixed.
    EXPECT_NE(changed.failure->detail.find(" pixels differ from " + (folder.root() / "goldens/page.png").string() +
                                           ", at most 0 may"), std::string::npos)
        << changed.failure->detail;
    const PngImage seen(folder.root() / "mismatches/page.seen.png"), difference(folder.root() / "mismatches/page.difference.png");
    ASSERT_TRUE(seen.valid());
    ASSERT_TRUE(difference.valid());
    EXPECT_EQ(difference.width(), 640);
    int red = 0;
    for (int y = 0; y < difference.height(); ++y)
        for (int x = 0; x < difference.width(); ++x) red += difference.at(x, y) == Pixel{255, 0, 0, 255};
    EXPECT_GT(red, 50) << "the switch's pixels are marked";
    // A tenth of the region's 128000 pixels, 12800, is the upper limit, so a picture marked red
    // all over fails here.
    EXPECT_LT(red, 640 * 200 / 10) << "and little else";

    // Written anew when asked.
    const FlowResult updated = run(R"(
steps:
  - assertScreenshot: {name: page, region: statusBar}
)", "fourth", true);
    ASSERT_TRUE(updated.passed) << failures(updated);
    // The golden was 200 pixels high; 40 shows that the status bar region, 20 points, replaced it
    // under the same name.
    EXPECT_EQ(PngImage(folder.root() / "goldens/page.png").height(), 40);
}

// The battery as the device takes it, a lock that moves the clock on while
// the bar's timer waits, and the screen recorded meanwhile: the same steps on
// a manual clock give the same video, byte for byte.
TEST_F(FlowRunnerTest, TheBatteryALockAndARecordingActOnTheDevice) {
    // The charge starts at 40 of 100 and reads 0.4. Two hours locked at a discharge of 10 an hour
    // take off 20, hence 0.2. Setting the charge to 90 leaves the bar at 0.2 until the clock moves
    // on 300 seconds, and then it reads 0.9.
    const std::string flow = R"(
device: {battery: {current: 40, max: 100, status: Discharging}, defaults: {enabled: true}}
steps:
  - assertBar: {reading: 0.4}
  - battery: {discharge: 10}
  - startRecording: night
  - lock: 7200
  - assertBar: {reading: 0.2, tolerance: 0.001}
  - battery: {current: 90, max: 100}
  - assertBar: {reading: 0.2, tolerance: 0.001}
  - clock: {advance: 300}
  - assertBar: {reading: 0.9}
  - stopRecording
)";
    const FlowResult first = run(flow, "first");
    ASSERT_TRUE(first.passed) << failures(first);
    ASSERT_EQ(first.attachments.size(), 1u);
    EXPECT_EQ(first.attachments[0], folder.root() / "first/night.webm");
    const std::string video = bytesOf(first.attachments[0]);
    ASSERT_GT(video.size(), 1000u);
    EXPECT_EQ(video.substr(0, 4), "\x1a\x45\xdf\xa3") << "a WebM (EBML) file";
    // Uses its own artifacts folder, so the second video cannot overwrite the first.
    const FlowResult second = run(flow, "second");
    ASSERT_TRUE(second.passed) << failures(second);
    EXPECT_EQ(video, bytesOf(folder.root() / "second/night.webm"));
}

TEST_F(FlowRunnerTest, RecordingsStartAndStopInPairsAndOneLeftRunningIsKept) {
    // The second start fails the flow while recording a still runs, which also tests that a is
    // saved on failure.
    const FlowResult twice = run("steps:\n  - startRecording: a\n  - startRecording: b\n");
    ASSERT_FALSE(twice.passed);
    EXPECT_EQ(twice.failure->detail, "a recording runs already: stop it first (stopRecording)");
    EXPECT_TRUE(fs::exists(folder.root() / "artifacts/a.webm")) << "kept when the flow failed";

    const FlowResult stop = run("steps:\n  - stopRecording\n");
    EXPECT_EQ(stop.failure->detail, "no recording runs: start one first (startRecording: NAME)");

    const FlowResult open = run("steps:\n  - startRecording: left\n  - home\n", "open");
    // A recording still open at the end does not fail the flow; it is finished and attached like a
    // stopped one.
    ASSERT_TRUE(open.passed) << failures(open);
    ASSERT_EQ(open.attachments.size(), 1u);
    EXPECT_EQ(open.attachments[0], folder.root() / "open/left.webm");
}

// Shared set-up runs from its own file, one level deeper, and the settings
// file changes under the running device as `quorvel-sim defaults` changes it.
TEST_F(FlowRunnerTest, ARunFlowPlaysItsStepsAndDefaultsChangeTheSettingsFile) {
    // Written beside flow.yaml, where the bare file name given to runFlow is found.
    std::ofstream(folder.root() / "into-quorvel.yaml") << "steps:\n  - tapOn: Settings\n  - tapOn: Quorvel\n";
    const FlowResult result = run(R"(
device: {defaults: {enabled: true, fullColor: ff00ff00}}
steps:
  - runFlow: into-quorvel.yaml
  - assertVisible: Respring
  - defaults: {delete: fullColor}
  - defaults: {write: {barHeight: 5, "42": ffff0000}}
  - assertSetting: {fullColor: null, enabled: true, barHeight: 5, "42": ffff0000}
  - defaults: {delete: fullColor}
)");
    ASSERT_FALSE(result.passed);
    // The runFlow entry counts as a step of its own: one entered, two nested taps, then the five
    // steps after it make eight.
    ASSERT_EQ(result.steps.size(), 8u) << failures(result);
    EXPECT_EQ(result.steps[0].outcome, Outcome::entered);
    EXPECT_EQ(result.steps[1].depth, 1);
    EXPECT_EQ(result.steps[1].label, "tapOn: Settings");
    EXPECT_EQ(result.steps[1].place->file.filename(), "into-quorvel.yaml");
    EXPECT_EQ(result.steps[3].depth, 0);
    // Steps 1 to 6 pass; 0 is the entered runFlow and 7 the second delete, which fails because
    // fullColor is already gone.
    for (std::size_t i = 1; i < 7; ++i) EXPECT_EQ(result.steps[i].outcome, Outcome::passed) << result.steps[i].text();
    EXPECT_EQ(result.failure->place->line, 9);
    EXPECT_NE(result.failure->detail.find("no setting \"fullColor\""), std::string::npos) << result.failure->detail;
}

TEST_F(FlowRunnerTest, ABatteryTheDeviceRefusesFailsTheStepInItsWords) {
    const FlowResult result = run("steps:\n  - battery: {none: true}\n  - battery: {status: Charging}\n");
    ASSERT_FALSE(result.passed);
    EXPECT_EQ(result.failure->place->line, 3);
    EXPECT_EQ(result.failure->detail, "only a simulated battery takes a charging state; set its charge first");
}

}  // namespace
