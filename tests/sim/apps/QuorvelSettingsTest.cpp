// A user changes Quorvel's settings in the Settings app, one step at a time,
// on a device made as `quorvel-sim init` makes one: the tweak library injected,
// the settings bundle installed. The settings file is checked after every step.

#include <gtest/gtest.h>

#include "Device.h"
#include "DeviceModel.h"
#include "QuorvelSettingsFile.h"
#include "SettingsHost.h"
#include "SettingsScript.h"
#include "foundation/NSDictionary.h"
#include "preferences/PSListController.h"
#include "support/PngImage.h"
#include "support/TemporaryDevice.h"
#include "uikit/UIStepper.h"
#include "uikit/UISwitch.h"

namespace {

namespace keys = QuorvelSettingsFile;
// Device paths are absolute from the device's root. That root is the temporary folder here, so
// this one path serves folder.exists, folder.read and folder.write as well as the dictionary
// reader.
constexpr std::string_view settingsPath = keys::path;

// Each test gets a folder and a device of its own, so the steps of one test leave nothing for the
// next.
class QuorvelSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { device = std::make_unique<Device>(Device::initialize(folder.root())); }

    // Reads the file from disk again at each call, so a check made after a step sees what that
    // step stored. The result is used without a null check, so call it once a step has made the
    // file.
    std::shared_ptr<NSDictionary> settings() const { return NSDictionary::dictionaryWithContentsOfFile(settingsPath); }
    // A value that is no string comes back as "(none)", so a wrong type shows up as a failed
    // comparison instead of an exception.
    std::string text(std::string_view key) const { return settings()->objectForKey(key).string().value_or("(none)"); }

    // Asks for the visible page anew, because a step may have changed its rows or opened another
    // page. A missing row gives "(no row)", which fails the comparison with a readable text.
    std::string shown(SettingsScript& script, const std::string& identifier) const {
        for (const auto& row : script.visiblePage().rows)
            if (row.identifier == identifier) return row.value;
        return "(no row)";
    }

    // Declared before the device: members are destroyed in reverse order, so the device goes while
    // its folder still exists.
    TemporaryDevice folder;
    std::unique_ptr<Device> device;
};

// One long session in which each step builds on the state the earlier ones left. The checks that
// no file exists have to come before the switch is toggled, which makes it.
TEST_F(QuorvelSettingsTest, AUserSetsTheBarUpStepByStep) {
    SettingsHost host(*device);
    ASSERT_EQ(host.loadReport().loaded.size(), 1u) << "the tweak library is injected into the Settings app";
    SettingsScript script(host);

    script.run("open Quorvel");
    EXPECT_FALSE(folder.exists(settingsPath));
    // No file exists yet, so these 2 pixels are the page's default.
    EXPECT_EQ(shown(script, "height"), "2 pixels");

    // The stepper moves from 2 to 3 on the page, but without a settings file nothing is stored.
    script.run("step height +");
    EXPECT_FALSE(folder.exists(settingsPath)) << "the page's own actions never make the file";

    // This is the step that creates the settings file; from here on settings() has something to
    // read.
    script.run("toggle enabled");
    EXPECT_TRUE(settings()->objectForKey(keys::enabled.name).number()->boolValue());

    script.run("step height +");
    // The height was stepped twice by 1: 2 to 3 before the file existed, then 3 to 4. The first
    // step counts although it was not stored at the time.
    EXPECT_EQ(settings()->objectForKey(keys::barHeight.name).number()->doubleValue(), 4.0);
    EXPECT_EQ(shown(script, "height"), "4 pixels");

    script.run("choose vertPos Bottom");
    // The choice is stored as a number, not as the title the user picked.
    EXPECT_EQ(settings()->objectForKey(keys::vertPos.name).number()->intValue(), 2);

    script.run("open Bar colours");
    EXPECT_EQ(script.visiblePage().color, "ffffffff");
    // Stores whatever the wheel shows. Nothing was picked yet, so that is the colour it opened
    // with.
    script.run("tap setEmptyColor");
    EXPECT_EQ(text(keys::emptyColor.name), "ffffffff");

    script.run("pick ff00ff00");
    script.run("tap setFullColor");
    EXPECT_EQ(text(keys::fullColor.name), "ff00ff00");

    script.run("pick ff0000ff");
    // The percentage starts at 50, so one step down makes 49, and the colour is stored under the
    // plain text of that number as its key.
    script.run("step colorPercent -");  // 49
    script.run("tap setColorForPercent");
    EXPECT_EQ(text("49"), "ff0000ff");

    // A colour different from the one stored for 49, so the next two checks can tell a wheel that
    // kept its colour from one that loaded the stored one.
    script.run("pick ffff0000");
    script.run("step colorPercent +");  // 50, nothing stored: the wheel keeps its colour
    EXPECT_EQ(script.visiblePage().color, "ffff0000");
    script.run("step colorPercent -");  // 49 again: the stored colour comes back
    EXPECT_EQ(script.visiblePage().color, "ff0000ff");

    // Removes the colour stored for a percentage. The checks below hold that the full colour, the
    // height and the switch survive it.
    script.run("tap clearStaticColors");
    EXPECT_FALSE(settings()->objectForKey("49"));
    EXPECT_EQ(text(keys::fullColor.name), "ff00ff00");
    EXPECT_EQ(settings()->objectForKey(keys::barHeight.name).number()->doubleValue(), 4.0);
    EXPECT_TRUE(settings()->objectForKey(keys::enabled.name).number()->boolValue());

    script.run("back");
    EXPECT_EQ(script.visiblePage().className, "QuorvelListController");
    EXPECT_EQ(shown(script, "height"), "4 pixels");
}

// The steps try several routes that could write the file: a switch, a stepper, a button that
// stores a colour and one that clears colours. The text must come through them unchanged.
TEST_F(QuorvelSettingsTest, ASettingsFileThatCannotBeReadIsLeftAlone) {
    folder.write(settingsPath, "not a property list");
    SettingsHost host(*device);
    SettingsScript script(host);
    script.run("open Quorvel");
    script.run("toggle enabled");
    script.run("step height +");
    script.run("open Bar colours");
    script.run("tap setFullColor");
    script.run("tap clearStaticColors");
    EXPECT_EQ(folder.read(settingsPath), "not a property list");
}

// The rightmost column in the image's row y that is not white, or -1.
int rightmostInk(const PngImage& image, int y) {
    // Goes from the right edge inwards, so the first hit is the answer. The tolerance of 8 lets
    // almost white pixels pass as blank.
    for (int x = image.width() - 1; x >= 0; --x)
        if (!near(image.at(x, y), whitePixel, 8)) return x;
    return -1;
}

// Pixels of the image's rectangle (in points at scale 2) that are near the colour.
int pixelsNear(const PngImage& image, CGRect rect, Pixel color, int tolerance) {
    // Points become pixels by doubling, and the right and lower edges are excluded: a rectangle at
    // x 140, 40 wide, covers columns 280 to 359. Nothing is clipped, so the rectangle must lie
    // within the image.
    int count = 0;
    for (int y = int(rect.origin.y * 2); y < int((rect.origin.y + rect.size.height) * 2); ++y)
        for (int x = int(rect.origin.x * 2); x < int((rect.origin.x + rect.size.width) * 2); ++x)
            count += near(image.at(x, y), color, tolerance) ? 1 : 0;
    return count;
}

TEST_F(QuorvelSettingsTest, TheWindowShowsTheStatusBarWithTheBarTheNavigationBarAndThePage) {
    // Only the switch is stored, so the bar appears with its default height and place.
    folder.write(settingsPath, "<plist version=\"1.0\"><dict><key>enabled</key><true/></dict></plist>");
    device->setBattery(100, 100);
    SettingsHost host(*device);
    SettingsScript script(host);
    script.run("open Quorvel");
    const std::string png = (folder.root() / "window.png").string();
    script.run("shot " + png);
    PngImage image(png);
    ASSERT_TRUE(image.valid());
    // The default screen of 320 by 568 points, drawn at scale 2.
    ASSERT_EQ(image.width(), 640);
    ASSERT_EQ(image.height(), 1136);

    const Pixel tint{0, 122, 255, 255};
    // The Settings app's own status bar, with the injected tweak's bar along its top.
    EXPECT_EQ(image.at(200, 1), greenPixel) << "the bar, green at a full battery";
    // Row 20 is 10 points down, below the 2-point bar that takes rows 0 to 3; column 200 is point
    // 100, left of the time.
    EXPECT_EQ(image.at(200, 20), blackPixel) << "the status bar";
    EXPECT_GT(pixelsNear(image, CGRectMake(140, 0, 40, 20), whitePixel, 8), 20) << "its time";
    // The navigation bar: the title in the middle, the back button on the left.
    EXPECT_TRUE(near(image.at(600, 60), {247, 247, 247, 255}, 2)) << "the navigation bar";
    // Counting dark pixels in a region centred on point 160, half the width, proves a title
    // without depending on the exact shape of its letters.
    EXPECT_GT(pixelsNear(image, CGRectMake(120, 20, 80, 44), blackPixel, 100), 50) << "the title";
    EXPECT_EQ(pixelsNear(image, CGRectMake(230, 20, 80, 44), blackPixel, 100), 0) << "nothing right of it";
    EXPECT_GT(pixelsNear(image, CGRectMake(8, 20, 96, 44), tint, 60), 50) << "the back button";
    // The page from its top: the first section's header, then its rows.
    EXPECT_TRUE(near(image.at(600, 2 * 66), {239, 239, 244, 255}, 2)) << "the grouped table's grey";

    // The stepper's outline ends where the switch does.
    PSListController& page = host.visiblePage();
    UIView* toggle = page.cachedCellForSpecifierID("enabled")->control();
    // The stepper is taken as the cell's last subview; the cast below stops the test if that order
    // ever changes.
    UIView* stepper = page.cachedCellForSpecifierID("height")->subviews().back().get();
    ASSERT_TRUE(dynamic_cast<UIStepper*>(stepper));
    // Converting to a null view gives window coordinates, and doubling them gives the pixel row.
    // Only y is used, so x can be 0.
    const int switchRow = int(toggle->convertPoint(CGPointMake(0, 15.5), nullptr).y * 2);
    const int stepperRow = int(stepper->convertPoint(CGPointMake(0, 13.5), nullptr).y * 2);
    EXPECT_NEAR(rightmostInk(image, stepperRow), rightmostInk(image, switchRow), 1);
    // The controls end 15 points before the right edge: 2 * (320 - 15) is column 610.
    EXPECT_NEAR(rightmostInk(image, switchRow), 2 * (320 - 15), 2);

    // The back button goes back, by a touch.
    script.run("back");
    EXPECT_EQ(script.visiblePage().title, "Settings");
    EXPECT_EQ(host.navigation().navigationBar()->title(), "Settings");
    // The first page has nothing to go back to, so its button is hidden.
    EXPECT_TRUE(host.navigation().navigationBar()->backButton()->isHidden());
}

TEST_F(QuorvelSettingsTest, AShotShowsThePageFromItsTopUnlessAStepScrolledItOnPurpose) {
    folder.write(settingsPath, "<plist version=\"1.0\"><dict/></plist>");
    SettingsHost host(*device);
    SettingsScript script(host);
    script.run("open Quorvel");
    script.run("open Bar colours");
    // Taken after the colour page is open, since visiblePage() answers for the page shown at that
    // moment.
    UITableView& table = *host.visiblePage().table();
    const std::string top = (folder.root() / "top.png").string(), scrolled = (folder.root() / "scrolled.png").string(),
                      full = (folder.root() / "full.png").string();

    script.run("tap setFullColor");  // far down: the table scrolls to reach it
    // Without a real scroll here, the offset of 0 after the shot would prove nothing.
    ASSERT_GT(table.contentOffset().y, 0);
    script.run("shot " + top);
    EXPECT_EQ(table.contentOffset().y, 0);
    // The wheel's knob, white at the start, in the middle of the wheel.
    PngImage topImage(top);
    // The region is 40 by 40 pixels, 1600 in all, so more than 200 near white means the knob is
    // there.
    EXPECT_GT(pixelsNear(topImage, CGRectMake(150, 238, 20, 20), whitePixel, 4), 200);

    script.run("scroll setFullColor");
    // Remembered so that the tap and the shot that follow can be shown not to move it.
    const CGFloat chosen = table.contentOffset().y;
    ASSERT_GT(chosen, 0);
    script.run("tap setEmptyColor");
    script.run("shot " + scrolled);
    EXPECT_EQ(table.contentOffset().y, chosen) << "where the scroll step left it";

    script.setFullShots(true);
    script.run("shot " + full);
    PngImage fullImage(full);
    // The 64 points above the table are the status bar's 20 and the navigation bar's 44.
    EXPECT_EQ(fullImage.height(), int(2 * (64 + table.contentSize().height)));
    EXPECT_EQ(host.screenSize(), DeviceModel::defaultModel().size()) << "the screen is as it was";
}

TEST_F(QuorvelSettingsTest, TheWindowTakesTheScreenSizeItIsGiven) {
    folder.write(settingsPath, "<plist version=\"1.0\"><dict><key>enabled</key><true/></dict></plist>");
    SettingsHost host(*device, CGSizeMake(390, 844));
    SettingsScript script(host);
    script.run("open Quorvel");
    UIView& window = host.window();
    // Frames are settled by a layout pass, so it has to run before they are read.
    window.layoutIfNeeded();
    EXPECT_EQ(window.bounds(), CGRectMake(0, 0, 390, 844));
    EXPECT_EQ(host.statusBar().frame(), CGRectMake(0, 0, 390, 20));
    UIView* bar = host.statusBar().viewWithTag(6891);
    ASSERT_NE(bar, nullptr) << "the tweak's bar, placed by the status bar's layout pass";
    EXPECT_EQ(bar->frame(), CGRectMake(0, 0, 390, 2));
    EXPECT_EQ(host.navigation().navigationBar()->frame(), CGRectMake(0, 20, 390, 44));
    EXPECT_EQ(host.visiblePage().table()->convertPoint(CGPointMake(0, 0), nullptr), CGPointMake(0, 64));
    // The table takes what the bars leave: 844 - 64 is 780.
    EXPECT_EQ(host.visiblePage().table()->bounds().size, CGSizeMake(390, 780));
    // A touch in window points reaches the page's switch.
    UISwitch& toggle = dynamic_cast<UISwitch&>(*host.visiblePage().cachedCellForSpecifierID("enabled")->control());
    // Compared with the value afterwards, so the check is that the touch arrived, whatever state
    // the switch began in.
    const bool before = toggle.isOn();
    script.run("toggle enabled");
    EXPECT_NE(toggle.isOn(), before);
}

}  // namespace
