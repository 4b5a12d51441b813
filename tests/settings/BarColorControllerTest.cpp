/*
 * Drives the bar colour page through its rows and action names and checks what ends up in the
 * settings file. Tests that use percent or wheel call open() first, as it finds both in the page's
 * rows. From there a test moves the stepper, gives the wheel a colour, sends an action by name and
 * reads the file back with settings(). The last test works on a whole window instead and checks
 * how simulated drags are shared between scrolling and the picker.
 */
#include "BarColorController.h"

#include <gtest/gtest.h>

#include "PageFixture.h"
#include "SettingsWindow.h"
#include "UIColor+Additions.h"
#include "foundation/NSLog.h"
#include "uikit/UITouchDriver.h"

namespace keys = QuorvelSettingsFile;

namespace {

class BarColorControllerTest : public PageFixture {
protected:
    // A failed ASSERT leaves only open(), not the test that called it, so percent or wheel may
    // still be null afterwards.
    void open() {
        page = openPage("BarColorController");
        auto* row = page->tableView(page->table(), NSIndexPath::indexPathForRow(0, 1));
        ASSERT_TRUE(row && row->isMemberOfClass(StepperCell::classObject()));
        percent = static_cast<StepperCell*>(row);
        auto* pickerRow = page->cachedCellForSpecifierID("colorPicker");
        ASSERT_TRUE(pickerRow && pickerRow->isMemberOfClass(ColorPickerCell::classObject()));
        wheel = static_cast<ColorPickerCell*>(pickerRow)->colorPicker();
    }

    // A finger on one half of the percentage stepper: down, then up.
    void step(bool up) {
        UIView& root = *page->view();
        // x = 80 lies in the plus half and x = 20 in the minus half. The point is converted to the
        // page's view, because the tap is delivered there.
        UITouchDriver::tap(root, percent->stepper()->convertPoint(CGPointMake(up ? 80 : 20, 13), &root));
    }

    void send(const char* action) { objc_msgSend<void>(page.get(), action); }

    std::shared_ptr<PSListController> page;
    StepperCell* percent = nullptr;
    ColorWheelView* wheel = nullptr;
};

TEST_F(BarColorControllerTest, OpensAtTheDefaultAndShowsEachStepWithoutWriting) {
    writeSettings("<key>enabled</key><true/>");
    const std::string before = device.read(settingsPath);
    open();
    EXPECT_EQ(percent->valueLabel()->text(), "50 %");
    EXPECT_EQ(percent->stepper()->value(), 50);
    step(true);
    EXPECT_EQ(percent->valueLabel()->text(), "51 %");
    // Setting the value in code sends no action, so the event is sent by hand.
    percent->stepper()->setValue(7);
    percent->stepper()->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_EQ(percent->valueLabel()->text(), "7 %");
    EXPECT_EQ(device.read(settingsPath), before);
}

TEST_F(BarColorControllerTest, StoresThePickedColourUnderThePercentage) {
    writeSettings("<key>enabled</key><true/><key>42</key><string>ff000000</string>");
    open();
    percent->stepper()->setValue(42);
    wheel->setColor(add_colorWithRGBAHexString(std::string("ff336699")));
    send("setColorForPercent");
    EXPECT_EQ(settings()->objectForKey("42").string(), "ff336699");
    wheel->setColor(add_colorWithRGBAHexString(std::string("80ff0000")));
    send("setColorForPercent");
    EXPECT_EQ(settings()->objectForKey("42").string(), "80ff0000");
    // Still two keys, "enabled" and "42": each colour stored replaced the one before it.
    EXPECT_EQ(settings()->count(), 2u);
}

TEST_F(BarColorControllerTest, StoresTheEmptyAndFullColours) {
    writeSettings("<key>enabled</key><true/>");
    open();
    // Nothing has touched the wheel yet, so the colour stored is the white it starts with.
    send("setEmptyColor");
    EXPECT_EQ(settings()->objectForKey(keys::emptyColor.name).string(), "ffffffff");
    wheel->setColor(add_colorWithRGBAHexString(std::string("ff00ff00")));
    send("setFullColor");
    EXPECT_EQ(settings()->objectForKey(keys::fullColor.name).string(), "ff00ff00");
    EXPECT_EQ(settings()->objectForKey(keys::emptyColor.name).string(), "ffffffff");
    EXPECT_TRUE(settings()->objectForKey(keys::enabled.name).number()->boolValue());
}

// The keys 0 and 101 sit just outside the range 1 to 100, so a loop that ran one step too far at
// either end would remove one of them. Sorting makes the comparison independent of the order in
// which allKeys() lists the keys.
TEST_F(BarColorControllerTest, ClearsExactlyTheHundredPercentageKeys) {
    writeSettings(
        "<key>0</key><string>ff000001</string><key>1</key><string>ff000002</string>"
        "<key>100</key><string>ff000003</string><key>101</key><string>ff000004</string>"
        "<key>emptyColor</key><string>ffff0000</string>");
    open();
    send("clearStaticColors");
    auto keys = settings()->allKeys();
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (std::vector<std::string>{"0", "101", "emptyColor"}));
}

// The four actions and one step run in a row, and a single check at the end covers them: whichever
// created the file would make it fail.
TEST_F(BarColorControllerTest, WithoutASettingsFileNoActionCreatesOne) {
    open();
    for (const char* action : {"setEmptyColor", "setFullColor", "setColorForPercent", "clearStaticColors"}) send(action);
    step(false);
    EXPECT_FALSE(device.exists(settingsPath));
}

// A file that would grow past what readers accept is left as it was, and the
// log says why.
TEST_F(BarColorControllerTest, AColourThatWouldMakeTheFileUnreadableIsNotStored) {
    // 254 arrays inside one another, themselves inside the root dictionary: the file has just two
    // keys but is deeply nested.
    std::string deep;
    for (int i = 0; i < 254; ++i) deep += "<array>";
    for (int i = 0; i < 254; ++i) deep += "</array>";
    writeSettings("<key>enabled</key><true/><key>deep</key>" + deep);
    const std::string before = device.read(settingsPath);
    open();
    // Capturing starts once the page is open, so the single line expected below comes from the
    // action and not from loading.
    NSLogCapture log;
    send("setFullColor");
    EXPECT_EQ(device.read(settingsPath), before);
    ASSERT_EQ(log.lines().size(), 1u);
    EXPECT_NE(log.lines()[0].find("is not written"), std::string::npos) << log.lines()[0];
}

TEST_F(BarColorControllerTest, WithoutAColourPickerRowNothingIsStoredAndTheLogSaysSo) {
    writeSettings("<key>enabled</key><true/>");
    // The replacement list keeps the stepper in the second group but has no picker row. open()
    // insists on that row, so the test opens the page directly.
    device.write(std::string(bundlePath) + "/BarColorController.plist",
                 "<plist version=\"1.0\"><dict><key>items</key><array>"
                 "<dict><key>cell</key><string>PSGroupCell</string></dict>"
                 "<dict><key>cell</key><string>PSGroupCell</string></dict>"
                 "<dict><key>cellClass</key><string>StepperCell</string><key>id</key><string>colorPercent</string>"
                 "<key>min</key><real>1</real><key>max</key><real>100</real><key>default</key><real>50</real></dict>"
                 "</array></dict></plist>");
    const std::string before = device.read(settingsPath);
    page = openPage("BarColorController");
    NSLogCapture log;
    for (const char* action : {"setEmptyColor", "setFullColor", "setColorForPercent"}) send(action);
    EXPECT_EQ(device.read(settingsPath), before);
    // One line for each of the three actions.
    ASSERT_EQ(log.lines().size(), 3u);
    EXPECT_NE(log.lines()[0].find("no colour picker row \"colorPicker\""), std::string::npos) << log.lines()[0];
}

// The percentage key is the stepper's value without its fraction, formatted
// from a long: past the 32-bit limits a 32-bit device saturates it there. A
// list can give the stepper any range, so both sides of the limits are reached.
TEST_F(BarColorControllerTest, PercentageKeysFollowTheWidthOfLongOnEachKindOfDevice) {
    struct KeyCase {
        double value;
        const char* on64;  // the key on a 64-bit device
        const char* on32;  // and on a 32-bit one
    };
    // The fraction is dropped towards zero, so -7.5 gives -7. 4294967298 is 2^32 + 2: cut to its
    // low 32 bits it would become 2, so the expected 2147483647 tells saturation from wrapping.
    // 1e19 lies beyond even the 64-bit maximum of about 9.22e18.
    const KeyCase cases[] = {
        {42.9, "42", "42"},
        {-7.5, "-7", "-7"},
        {2147483647.9, "2147483647", "2147483647"},
        {2147483648.0, "2147483648", "2147483647"},
        {-2147483648.5, "-2147483648", "-2147483648"},
        {-2147483649.0, "-2147483649", "-2147483648"},
        {4294967298.0, "4294967298", "2147483647"},
        {1e19, "9223372036854775807", "2147483647"},
        {-1e19, "-9223372036854775808", "-2147483648"},
    };
    writeSettings("<key>enabled</key><true/>");
    open();
    UIStepper& stepper = *percent->stepper();
    // Without the wider range the stepper would clamp these values to the limits from its list,
    // and the keys near the 32-bit limits would not be reached.
    stepper.setMaximumValue(1e20);
    stepper.setMinimumValue(-1e20);
    // The width of long in the test's own build picks the column to compare with.
    const bool narrowLong = sizeof(long) == 4;
    for (const KeyCase& c : cases) {
        const std::string key = narrowLong ? c.on32 : c.on64;
        SCOPED_TRACE(key);
        // Starting each case from a file with one key makes the count of 2 below mean that exactly
        // one colour key was added.
        writeSettings("<key>enabled</key><true/>");
        stepper.setValue(c.value);
        wheel->setColor(add_colorWithRGBAHexString(std::string("ff336699")));
        send("setColorForPercent");
        EXPECT_EQ(settings()->objectForKey(key).string(), "ff336699");
        EXPECT_EQ(settings()->count(), 2u);
        // Released at the same value, the stepper finds the same key.
        wheel->setColor(UIColor::whiteColor());
        stepper.sendActionsForControlEvents(UIControlEventTouchUpInside);
        EXPECT_EQ(add_RGBAHexString(*wheel->color()), "ff336699");
    }
}

// The stepper starts at 50, so the three steps visit 49, 50 and 51. Only 49 holds a readable
// colour; a missing key or unreadable text leaves the wheel as it was, hence the same expected
// colour three times.
TEST_F(BarColorControllerTest, ReleasingTheStepperShowsTheStoredColour) {
    writeSettings("<key>49</key><string>ff0000ff</string><key>51</key><string>#nonsense</string>");
    open();
    step(false);  // 49: stored
    EXPECT_EQ(add_RGBAHexString(*wheel->color()), "ff0000ff");
    step(true);   // 50: nothing stored
    EXPECT_EQ(add_RGBAHexString(*wheel->color()), "ff0000ff");
    step(true);   // 51: no colour in the text
    EXPECT_EQ(add_RGBAHexString(*wheel->color()), "ff0000ff");
}

// On a 320 x 568 screen, as a finger drags: in ten steps, points in the window.
TEST_F(BarColorControllerTest, ADragBesideTheWheelScrollsThePageAsOneFromARowBelowDoes) {
    struct Drag {
        const char* name;
        CGPoint from, to;
        CGFloat offset;  // the page's afterwards
        bool picksColour;
    };
    // With the row's top at y = 99 and a 300-point column from x = 10, the wheel covers y 99 to
    // 399, the brightness slider 409 to 439, and the opacity slider ends at 479. So x = 5 is
    // beside the column and y = 520 below it. A finger moving from 300 up to 120 scrolls by 180.
    const Drag drags[] = {
        {"beside the wheel, in the picker's row", {5, 300}, {5, 120}, 180, false},
        {"from a row lower down", {160, 520}, {160, 340}, 180, false},
        {"on the wheel", {160, 300}, {160, 120}, 0, true},
        {"along the brightness slider", {100, 414}, {40, 414}, 0, true},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.name);
        // A new window for each drag, so that neither the offset nor the colour carries over.
        SettingsWindow w("BarColorController", bundlePath);
        w.window->layoutIfNeeded();
        UITableView& table = *w.page().table();
        // The drags use fixed window coordinates, which fit only while the row starts here.
        ASSERT_EQ(w.cell("colorPicker")->convertPoint(CGPointMake(0, 0), nullptr).y, 99) << "below the group's header";
        UITouchDriver::touchDown(*w.window, d.from);
        for (int i = 1; i <= 10; ++i)
            UITouchDriver::touchMove(*w.window, CGPointMake(d.from.x + (d.to.x - d.from.x) * i / 10,
                                                            d.from.y + (d.to.y - d.from.y) * i / 10));
        UITouchDriver::touchUp(*w.window, d.to);
        EXPECT_EQ(table.contentOffset().y, d.offset);
        const auto* picker = static_cast<ColorPickerCell*>(w.cell("colorPicker"));
        // The picker starts out white, so another colour means that the drag reached the wheel or
        // a slider.
        EXPECT_EQ(add_RGBAHexString(*picker->value()) != "ffffffff", d.picksColour);
        EXPECT_TRUE(table.isScrollEnabled());
    }
}

}  // namespace
