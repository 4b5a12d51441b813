// The Settings app host and its scripted user, in this process, with the tests'
// own sample bundle installed into a device made as `quorvel-sim init` makes one.
// Each test runs in its own process, so bundles load afresh.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <sstream>

#include "CommandFailure.h"
#include "Device.h"
#include "PreferenceBundle.h"
#include "SettingsCommand.h"
#include "SettingsHost.h"
#include "SettingsScript.h"
#include "foundation/NSDictionary.h"
#include "foundation/NSLog.h"
#include "preferences/PSListController.h"
#include "support/PngImage.h"
#include "support/TemporaryDevice.h"
#include "uikit/UISwitch.h"

namespace {

namespace fs = std::filesystem;

// A path as the device sees it. stored() hands it to NSDictionary unchanged, while the
// std::filesystem calls need folder.path() to turn such a path into one on the host.
constexpr const char* settingsFile = "/var/mobile/Library/Preferences/com.example.sample.plist";

// What one run gave: code stays 0 unless a CommandFailure was caught, and err holds what the run
// wrote there followed by that failure's message.
struct Output {
    int code;
    std::string out, err;
};

// Gives a test its own device, holding one bundle and the injected library that bundle needs. A
// test passes its steps to settings(), which plays them and returns the output, then looks at the
// printed page or calls stored() for what reached the preferences file.
class SettingsCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first: the removals and installs below work on the tree it makes.
        Device::initialize(folder.root());
        // Only the tests' own library and bundle are installed here, not Quorvel's.
        fs::remove(folder.path(std::string(InjectionLoader::folder) + "/Quorvel.plist"));
        // installed() and the printed root list are compared exactly, so a second bundle left here
        // would break those tests.
        fs::remove_all(folder.path(std::string(PreferenceBundle::folder) + "/Quorvel.bundle"));
        // The fifth argument is the label shown in the root list and the last one is the principal
        // class, as the tests of Info.plist and of the root list show.
        PreferenceBundle::install(folder.root(), SAMPLE_BUNDLE, SAMPLE_RESOURCES, "Sample", "Sample", "SamplePage");
        injectSampleLibrary();
    }

    // The property list beside the library names the executables it is loaded into, here
    // Preferences. Taking away that list alone is enough to keep the library out, which the last
    // test relies on.
    void injectSampleLibrary() const {
        const std::string injected = InjectionLoader::folder;
        fs::copy_file(SAMPLE_INJECTED, folder.path(injected + "/Sample.dylib"));
        folder.write(injected + "/Sample.plist",
                     "<plist version=\"1.0\"><dict><key>Filter</key><dict><key>Executables</key><array>"
                     "<string>Preferences</string></array></dict></dict></plist>");
    }

    // The verb's output, and its failure as the command line reports it.
    Output settings(const std::vector<std::string>& steps, bool json = false) const {
        std::ostringstream out, err;
        int code = 0;
        // Only CommandFailure becomes an exit code. Another exception leaves this function and
        // fails the test under its own message.
        try {
            SettingsCommand::play(folder.root(), steps, json, false, out, err);
        } catch (const CommandFailure& failure) {
            err << failure.what() << '\n';
            code = failure.exitCode();
        }
        return {code, out.str(), err.str()};
    }

    // Reads the file anew at each call, so call it after the steps have been played. Callers check
    // for null before they use the result.
    std::shared_ptr<NSDictionary> stored() const { return NSDictionary::dictionaryWithContentsOfFile(settingsFile); }

    TemporaryDevice folder;
};

TEST_F(SettingsCommandTest, ABundleIsInstalledAsAFolderWithItsDescription) {
    const fs::path bundle = folder.path("/Library/PreferenceBundles/Sample.bundle");
    for (const char* file : {"Sample", "Info.plist", "Root.plist", "Detail.plist", "Color.plist"})
        EXPECT_TRUE(fs::is_regular_file(bundle / file)) << file;
    // The literal is split because a hex escape takes as many hex digits as follow: written in one
    // piece, the E of ELF would be read as part of the escape.
    EXPECT_EQ(folder.read("/Library/PreferenceBundles/Sample.bundle/Sample").substr(0, 4), "\x7f" "ELF");
    auto description =
        NSDictionary::dictionaryWithContentsOfFile("/Library/PreferenceBundles/Sample.bundle/Info.plist");
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->objectForKey("CFBundleExecutable").string(), "Sample");
    EXPECT_EQ(description->objectForKey("NSPrincipalClass").string(), "SamplePage");
    EXPECT_EQ(description->objectForKey("CFBundleDisplayName").string(), "Sample");

    auto installed = PreferenceBundle::installed();
    // Has to stop the test on failure, since the next line indexes the first element.
    ASSERT_EQ(installed.size(), 1u);
    EXPECT_EQ(installed[0].devicePath(), "/Library/PreferenceBundles/Sample.bundle");

    // No file missing.so is ever made, so installing from it must throw instead of leaving a
    // bundle without its library.
    EXPECT_THROW(
        PreferenceBundle::install(folder.root(), folder.root() / "missing.so", SAMPLE_RESOURCES, "X", "X", "Y"),
        DeviceError);
}

TEST_F(SettingsCommandTest, TheRootListShowsOneRowPerBundleByLabel) {
    PreferenceBundle::install(folder.root(), SAMPLE_BUNDLE, SAMPLE_RESOURCES, "Another", "Alpha", "SamplePage");
    // A folder with no Info.plist in it, which must give no row in the list.
    fs::create_directories(folder.path("/Library/PreferenceBundles/Undescribed.bundle"));
    // With no steps played, the page printed is the root list.
    auto result = settings({});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out, "Settings\n  Alpha: >\n  Sample: >\n");
}

TEST_F(SettingsCommandTest, AScriptedUserChangesSettingsThroughThePages) {
    // The counter starts at 2, so three minus steps go 2, 1, 0 and then stay at 0. The closing
    // "back" matters because the output describes the page visible at the end, which would
    // otherwise be the details page.
    auto result = settings({"open Sample", "toggle enabled", "choose mode High", "step counter -", "step counter -",
                            "step counter -", "open Details", "toggle extra", "back"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(result.out,
              "Sample\n"
              "  Enabled: off\n"
              "  Mode: High\n"
              "  Count: 0\n"
              "  Details: >\n"
              "  Colour: >\n"
              "  Reset count\n");
    auto settings = stored();
    ASSERT_NE(settings, nullptr);
    // The type is checked as well as the value: the switch must store a boolean and the choice
    // High an unsigned integer, 2.
    EXPECT_EQ(settings->objectForKey("enabled").type(), PLIST_BOOLEAN);
    EXPECT_EQ(settings->objectForKey("enabled").number(), NSNumber::numberWithBool(false));
    EXPECT_EQ(settings->objectForKey("mode").type(), PLIST_UINT);
    EXPECT_EQ(settings->objectForKey("mode").number(), NSNumber::numberWithInt(2));
    EXPECT_EQ(settings->objectForKey("extra").number(), NSNumber::numberWithBool(true));
}

TEST_F(SettingsCommandTest, RowsAreTappedByIdActionOrLabel) {
    for (const char* reset : {"tap Reset count", "tap resetCounter"}) {
        // The plus step takes the count from 2 to 3, so that "Count: 2" afterwards proves the tap
        // reset it. Without that step the check would pass even if the tap did nothing.
        auto result = settings({"open Sample", "step counter +", "choose mode 0", reset});
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_NE(result.out.find("  Count: 2\n"), std::string::npos) << reset << "\n" << result.out;
        EXPECT_NE(result.out.find("  Mode: Off\n"), std::string::npos) << result.out;
    }
    // Opens the same page as "open Details" does, naming the row by something other than its
    // label.
    auto detail = settings({"open Sample", "open SampleDetailPage"});
    ASSERT_EQ(detail.code, 0) << detail.err;
    EXPECT_EQ(detail.out, "Sample details\n  Extra: off\n  Greeting: hello from the injected library\n");
}

TEST_F(SettingsCommandTest, RowsOffScreenAreScrolledToByDragging) {
    // A tall custom cell that keeps its touches, then more switches than fit.
    std::string items =
        "<dict><key>cellClass</key><string>SampleWheelCell</string><key>label</key><string>Wheel</string>"
        "<key>height</key><integer>300</integer></dict>";
    // The keys run from k0 to k11 and share the defaults name of settingsFile, so the switches'
    // values all land in the file stored() reads.
    for (int i = 0; i < 12; ++i)
        items += "<dict><key>cell</key><string>PSSwitchCell</string><key>label</key><string>Switch " +
                 std::to_string(i) + "</string><key>defaults</key><string>com.example.sample</string><key>key</key>"
                 "<string>k" + std::to_string(i) + "</string></dict>";
    // Replaces the bundle's own root page, so it must be written before the steps open that page.
    folder.write("/Library/PreferenceBundles/Sample.bundle/Root.plist",
                 "<plist version=\"1.0\"><dict><key>items</key><array>" + items + "</array></dict></plist>");

    // The order forces scrolling both ways: down to the last switch, up to the wheel at the top,
    // then down again.
    auto result = settings({"open Sample", "toggle k11", "wheel 199 100", "toggle k10", "toggle k0"}, true);
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_EQ(nlohmann::json::parse(result.out)["color"], "ffff0000");
    auto settings = stored();
    ASSERT_NE(settings, nullptr);
    // Exactly the three toggled keys may be stored. A fourth would mean that a drag had flipped a
    // switch it passed over.
    EXPECT_EQ(settings->count(), 3u);
    for (const char* key : {"k0", "k10", "k11"})
        EXPECT_EQ(settings->objectForKey(key).number(), NSNumber::numberWithBool(true)) << key;
}

TEST_F(SettingsCommandTest, AStepThatNamesNothingFailsWithAMessage) {
    struct Case {
        std::vector<std::string> steps;
        std::string message;
    };
    // The last step of each case is the one that fails, and the steps before it only lead to the
    // right page. A message may be just a part of the full text, as it is searched for in err.
    const std::vector<Case> cases{
        {{"open Nowhere"},
         "step \"open Nowhere\": no row opens \"Nowhere\" on the page \"Settings\" (its rows: \"Sample\")"},
        {{"open Sample", "tap Nothing"}, "step \"tap Nothing\": no row \"Nothing\" on the page \"Sample\""},
        {{"open Sample", "toggle mode"}, "no switch stores \"mode\""},
        {{"open Sample", "choose mode Medium"}, "the row \"Mode\" has no choice \"Medium\""},
        {{"open Sample", "step Mode +"}, "the row \"Mode\" has no stepper"},
        {{"open Sample", "step counter *"}, "usage: step ID +|-"},
        {{"open Sample", "pick 0xff00ff00"}, "there is no colour wheel on the page \"Sample\""},
        {{"open Sample", "open Colour", "pick green"}, "not an ARGB colour 0xAARRGGBB: \"green\""},
        {{"open Sample", "open Colour", "slider brightness 2"}, "a slider value lies between 0 and 1"},
        {{"back"}, "there is no page to go back to"},
        {{"fly away"}, "unknown step \"fly away\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.steps.back());
        auto result = settings(c.steps);
        EXPECT_EQ(result.code, 1);
        // A failed step must keep the page from being printed, even when earlier steps succeeded.
        EXPECT_EQ(result.out, "");
        EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    }
}

TEST_F(SettingsCommandTest, TheVisiblePageAsJson) {
    auto result = settings({"open Sample", "toggle enabled"}, true);
    ASSERT_EQ(result.code, 0) << result.err;
    auto page = nlohmann::json::parse(result.out);
    EXPECT_EQ(page["page"], "Sample");
    EXPECT_EQ(page["class"], "SamplePage");
    // The color entry belongs to pages with a colour wheel, and this page has none.
    EXPECT_FALSE(page.contains("color"));
    ASSERT_EQ(page["rows"].size(), 6u);
    // Objects compare whole, whatever the order of their keys, so a missing or an extra key fails
    // too.
    EXPECT_EQ(page["rows"][0], nlohmann::json::parse(R"({"section": "General", "id": "enabledRow", "label": "Enabled",
                                                        "cell": "PSSwitchCell", "value": "off"})"));
    // Index 2 shows that sections take no place in the array; a row carries its section's name
    // instead. The value repeats the label here, though the plain text prints "Count: 2" once.
    EXPECT_EQ(page["rows"][2], nlohmann::json::parse(R"({"section": "More", "id": "counter", "label": "Count",
                                                        "cell": "SampleCounterCell", "value": "Count: 2"})"));
}

TEST_F(SettingsCommandTest, TheColourWheelTakesPicksTouchesAndSliders) {
    struct Case {
        std::vector<std::string> steps;
        std::string color;
    };
    // Colours are hex ARGB without leading zeros. Brightness 0.6 gives 0.6 * 255 = 153, which is
    // 99 in hex, hence ff990000. Opacity 0 gives 00ff0000, printed as ff0000.
    const std::vector<Case> cases{
        {{}, "ffffffff"},
        {{"pick 0x80ff0000"}, "80ff0000"},
        {{"pick 0x1234abcd"}, "1234abcd"},
        // The right end of the wheel's middle row: hue 0, full saturation.
        {{"wheel 199 100"}, "ffff0000"},
        {{"wheel 199 100", "slider brightness 0.6"}, "ff990000"},
        {{"wheel 199 100", "slider opacity 0"}, "ff0000"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> steps{"open Sample", "open Colour"};
        steps.insert(steps.end(), c.steps.begin(), c.steps.end());
        // Uses the joined steps, because the first case has none of its own and back() on an empty
        // vector is undefined.
        SCOPED_TRACE(steps.back());
        auto result = settings(steps, true);
        ASSERT_EQ(result.code, 0) << result.err;
        EXPECT_EQ(nlohmann::json::parse(result.out)["color"], c.color);
    }
}

TEST_F(SettingsCommandTest, AShotShowsThePageInPixels) {
    // Drives the host directly instead of through settings(), since the test needs the live page
    // and window to find where the switch was drawn.
    SettingsHost host(Device::open(folder.root()));
    SettingsScript script(host);
    script.run("open Sample");
    const std::string before = (folder.root() / "before.png").string(), after = (folder.root() / "after.png").string();
    script.run("shot " + before);
    script.run("toggle enabled");
    script.run("shot " + after);

    // Where the switch's pill lies, in pixels at scale 2.
    PSListController& page = host.visiblePage();
    UIControl* toggle = page.cachedCellForSpecifierID("enabledRow")->control();
    // The cast is to a reference, so a control of another class throws std::bad_cast rather than
    // giving a null pointer.
    const CGRect pill = dynamic_cast<UISwitch&>(*toggle).pillRect();
    // Takes a point 8 in from the pill's left end at half its height, in window coordinates. That
    // spot is green while the switch is on and white once it is off.
    const CGPoint left = toggle->convertPoint(CGPointMake(pill.origin.x + 8, pill.origin.y + pill.size.height / 2),
                                              &host.window());
    PngImage on(before), off(after);
    ASSERT_TRUE(on.valid());
    // 640 by 1136 pixels at scale 2 is a window of 320 by 568 points, which is why the points
    // below are doubled.
    ASSERT_EQ(on.width(), 640);
    ASSERT_EQ(on.height(), 1136);
    const Pixel green{52, 199, 89, 255};
    EXPECT_TRUE(near(on.at(int(left.x * 2), int(left.y * 2)), green, 8));
    EXPECT_TRUE(near(off.at(int(left.x * 2), int(left.y * 2)), whitePixel, 8));
    // A white row on the grouped table's grey.
    EXPECT_TRUE(near(on.at(int(left.x * 2) - 300, int(left.y * 2)), whitePixel, 2));
    EXPECT_FALSE(near(on.at(4, 4), whitePixel, 8));
}

TEST_F(SettingsCommandTest, InjectedLibrariesLoadBeforeTheBundle) {
    auto result = settings({"open Sample", "open Details"});
    ASSERT_EQ(result.code, 0) << result.err;
    EXPECT_NE(result.out.find("Greeting: hello from the injected library"), std::string::npos) << result.out;
}

TEST_F(SettingsCommandTest, ABundleThatCannotLoadOpensNothing) {
    // Without the injected library the bundle's symbol is missing.
    fs::remove(folder.path(std::string(InjectionLoader::folder) + "/Sample.plist"));
    // Must exist before the steps run, or the loader's line would be logged uncaptured.
    NSLogCapture log;
    auto result = settings({"open Sample"});
    EXPECT_EQ(result.code, 1);
    EXPECT_NE(result.err.find("\"Sample\" did not open"), std::string::npos) << result.err;
    // The reason for the failure goes to the log as a single line, while the user's message only
    // says that the page did not open.
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("undefined symbol: sampleGreeting"), std::string::npos) << log.lines()[0];
}

}  // namespace
