// A user changes Quorvel's settings in the Settings app, one step at a time,
// on a device made as `quorvel-sim init` makes one: the tweak library injected,
// the settings bundle installed. The settings file is checked after every step.

#include <gtest/gtest.h>

#include "Device.h"
#include "QuorvelSettingsFile.h"
#include "SettingsHost.h"
#include "SettingsScript.h"
#include "foundation/NSDictionary.h"
#include "support/TemporaryDevice.h"

namespace {

namespace keys = QuorvelSettingsFile;
constexpr std::string_view settingsPath = keys::path;

class QuorvelSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { device = std::make_unique<Device>(Device::initialize(folder.root())); }

    // Reads the file again on each call, so a check sees what the last step left on disk. The
    // callers dereference the result without a check, so use it only once a step has made the
    // file.
    std::shared_ptr<NSDictionary> settings() const { return NSDictionary::dictionaryWithContentsOfFile(settingsPath); }
    std::string text(std::string_view key) const { return settings()->objectForKey(key).string().value_or("(none)"); }

    // Gives the value shown in the row of the visible page with that identifier, or "(no row)" if
    // the page has none, so a wrong page fails the comparison instead of crashing.
    std::string shown(SettingsScript& script, const std::string& identifier) const {
        for (const auto& row : script.visiblePage().rows)
            if (row.identifier == identifier) return row.value;
        return "(no row)";
    }

    // Declared before the device, so that it is destroyed after it and the folder outlasts the
    // device made in it.
    TemporaryDevice folder;
    std::unique_ptr<Device> device;
};

// The steps build on each other: both the file and the state of the open page carry over, so
// moving or removing one changes what later checks expect.
TEST_F(QuorvelSettingsTest, AUserSetsTheBarUpStepByStep) {
    SettingsHost host(*device);
    ASSERT_EQ(host.loadReport().loaded.size(), 1u) << "the tweak library is injected into the Settings app";
    SettingsScript script(host);

    script.run("open Quorvel");
    EXPECT_FALSE(folder.exists(settingsPath));
    EXPECT_EQ(shown(script, "height"), "2 pixels");

    script.run("step height +");
    EXPECT_FALSE(folder.exists(settingsPath)) << "the page's own actions never make the file";

    // The switch makes the file that the height step above did not. From here on the page's own
    // actions have a file to store into.
    script.run("toggle enabled");
    EXPECT_TRUE(settings()->objectForKey(keys::enabled.name).number()->boolValue());

    // The unstored step already moved the stepper from 2 to 3, so this one stores 4. Starting
    // again from the default would give 3.
    script.run("step height +");
    EXPECT_EQ(settings()->objectForKey(keys::barHeight.name).number()->doubleValue(), 4.0);
    EXPECT_EQ(shown(script, "height"), "4 pixels");

    script.run("choose vertPos Bottom");
    EXPECT_EQ(settings()->objectForKey(keys::vertPos.name).number()->intValue(), 2);

    script.run("open Bar colours");
    EXPECT_EQ(script.visiblePage().color, "ffffffff");
    script.run("tap setEmptyColor");
    EXPECT_EQ(text(keys::emptyColor.name), "ffffffff");

    script.run("pick ff00ff00");
    script.run("tap setFullColor");
    EXPECT_EQ(text(keys::fullColor.name), "ff00ff00");

    // The percentage starts at 50, so one step down gives 49. Nothing is stored there yet, so the
    // wheel keeps the picked colour, and the tap stores it under the key "49".
    script.run("pick ff0000ff");
    script.run("step colorPercent -");  // 49
    script.run("tap setColorForPercent");
    EXPECT_EQ(text("49"), "ff0000ff");

    // This colour is picked but never stored. It survives the step to 50, which has no colour, and
    // is replaced at 49 by the stored one.
    script.run("pick ffff0000");
    script.run("step colorPercent +");  // 50, nothing stored: the wheel keeps its colour
    EXPECT_EQ(script.visiblePage().color, "ffff0000");
    script.run("step colorPercent -");  // 49 again: the stored colour comes back
    EXPECT_EQ(script.visiblePage().color, "ff0000ff");

    // Clearing removes the percentage keys only: the full colour, the height and the switch share
    // the file and must stay.
    script.run("tap clearStaticColors");
    EXPECT_FALSE(settings()->objectForKey("49"));
    EXPECT_EQ(text(keys::fullColor.name), "ff00ff00");
    EXPECT_EQ(settings()->objectForKey(keys::barHeight.name).number()->doubleValue(), 4.0);
    EXPECT_TRUE(settings()->objectForKey(keys::enabled.name).number()->boolValue());

    script.run("back");
    EXPECT_EQ(script.visiblePage().className, "QuorvelListController");
    EXPECT_EQ(shown(script, "height"), "4 pixels");
}

TEST_F(QuorvelSettingsTest, ASettingsFileThatCannotBeReadIsLeftAlone) {
    // Written before the host starts, so that the pages meet the unreadable file from their first
    // load.
    folder.write(settingsPath, "not a property list");
    SettingsHost host(*device);
    SettingsScript script(host);
    script.run("open Quorvel");
    // Tries each way of writing in turn: the switch, the stepper, storing a colour and clearing. A
    // write that took the unreadable file for an empty one would replace the user's text.
    script.run("toggle enabled");
    script.run("step height +");
    script.run("open Bar colours");
    script.run("tap setFullColor");
    script.run("tap clearStaticColors");
    EXPECT_EQ(folder.read(settingsPath), "not a property list");
}

}  // namespace
