/*
 * Checks the height row of the first settings page: what it shows for different settings files,
 * and what a step writes back. The opening cases run one test body over a table of file contents.
 * The other tests open a page, use its stepper by taps or by sending its event, and compare the
 * label with the file on the device.
 */
#include "QuorvelListController.h"

#include <gtest/gtest.h>

#include <optional>

#include "PageFixture.h"
#include "uikit/UITouchDriver.h"

namespace keys = QuorvelSettingsFile;

namespace {

class QuorvelListControllerTest : public PageFixture {
protected:
    // The height stepper is row 0 of section 1. A failed EXPECT does not stop the test, so the
    // result can be null, and a caller that must not go on with null checks it itself.
    StepperCell* heightCell(PSListController& page) {
        auto* cell = page.tableView(page.table(), NSIndexPath::indexPathForRow(0, 1));
        EXPECT_TRUE(cell && cell->isMemberOfClass(StepperCell::classObject()));
        return static_cast<StepperCell*>(cell);
    }
};

// Label and stepper value are separate because they can differ: a stored 0 is shown as "0 pixels"
// while the stepper clamps to 1, and 2.9 is shown as 2 while the stepper keeps 2.9.
struct OpenCase {
    const char* name;
    std::optional<std::string> settings;  // none: no file
    std::string label;
    double stepper;
};

class OpeningTest : public QuorvelListControllerTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpeningTest, ShowsTheStoredHeightOrTheDefault) {
    // Without a value no file is written at all, which is a different case from a file that cannot
    // be read; both end at the default of 2.
    if (GetParam().settings) writeSettings(*GetParam().settings);
    auto page = openPage("QuorvelListController");
    StepperCell* cell = heightCell(*page);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->valueLabel()->text(), GetParam().label);
    EXPECT_DOUBLE_EQ(cell->stepper()->value(), GetParam().stepper);
    EXPECT_EQ(cell->stepper()->minimumValue(), 1);
    EXPECT_EQ(cell->stepper()->maximumValue(), 20);
}

INSTANTIATE_TEST_SUITE_P(
    Files, OpeningTest,
    ::testing::Values(OpenCase{"one_pixel", "<key>barHeight</key><real>1</real>", "1 pixel", 1},
                      OpenCase{"two_pixels", "<key>barHeight</key><real>2</real>", "2 pixels", 2},
                      OpenCase{"zero_is_clamped_but_shown", "<key>barHeight</key><real>0</real>", "0 pixels", 1},
                      OpenCase{"fraction_is_truncated", "<key>barHeight</key><real>2.9</real>", "2 pixels", 2.9},
                      OpenCase{"integer_height", "<key>barHeight</key><integer>7</integer>", "7 pixels", 7},
                      OpenCase{"no_height", "<key>enabled</key><true/>", "2 pixels", 2},
                      OpenCase{"no_file", std::nullopt, "2 pixels", 2},
                      OpenCase{"unreadable_file", "<key>barHeight</key>", "2 pixels", 2}),
    [](const auto& info) { return std::string(info.param.name); });

// With no settings file the label comes from the list's default, which reads "1 pixels". A stored
// height of 1 reads "1 pixel", as the case one_pixel shows.
TEST_F(QuorvelListControllerTest, ADefaultOfOneReadsInThePlural) {
    device.write(std::string(bundlePath) + "/Quorvel.plist",
                 "<plist version=\"1.0\"><dict><key>items</key><array>"
                 "<dict><key>cell</key><string>PSGroupCell</string></dict>"
                 "<dict><key>cell</key><string>PSGroupCell</string></dict>"
                 "<dict><key>cellClass</key><string>StepperCell</string><key>id</key><string>height</string>"
                 "<key>min</key><real>0</real><key>max</key><real>9</real><key>default</key><real>1</real></dict>"
                 "</array></dict></plist>");
    auto page = openPage("QuorvelListController");
    EXPECT_EQ(heightCell(*page)->valueLabel()->text(), "1 pixels");
}

TEST_F(QuorvelListControllerTest, EveryStepStoresTheHeightAndKeepsTheOtherKeys) {
    writeSettings("<key>barHeight</key><real>2</real><key>enabled</key><true/><key>57</key><string>ff00ff00</string>");
    auto page = openPage("QuorvelListController");
    StepperCell* cell = heightCell(*page);
    UIView& root = *page->view();
    // Both points are worked out once, as the taps change the stepper's value but not its place.
    const CGPoint minus = cell->stepper()->convertPoint(CGPointMake(20, 13), &root);
    const CGPoint plus = cell->stepper()->convertPoint(CGPointMake(80, 13), &root);

    UITouchDriver::tap(root, minus);
    EXPECT_EQ(cell->valueLabel()->text(), "1 pixel");
    EXPECT_EQ(settings()->objectForKey(keys::barHeight.name).number()->doubleValue(), 1.0);
    // The type matters as well as the number: the height has to stay a real, as it was in the
    // file.
    EXPECT_EQ(settings()->objectForKey(keys::barHeight.name).type(), PLIST_REAL);

    // Two taps take the height from 1 to 3, and the label returns to the plural.
    UITouchDriver::tap(root, plus);
    UITouchDriver::tap(root, plus);
    EXPECT_EQ(cell->valueLabel()->text(), "3 pixels");
    EXPECT_EQ(settings()->objectForKey(keys::barHeight.name).number()->doubleValue(), 3.0);
    EXPECT_TRUE(settings()->objectForKey(keys::enabled.name).number()->boolValue());
    // A colour key that this page does not handle has to survive the rewriting of the file.
    EXPECT_EQ(settings()->objectForKey("57").string(), "ff00ff00");
}

TEST_F(QuorvelListControllerTest, WithoutASettingsFileStepsChangeOnlyTheLabel) {
    auto page = openPage("QuorvelListController");
    StepperCell* cell = heightCell(*page);
    cell->stepper()->setValue(5);
    // The event is sent by hand, since setting the value in code does not trigger the action.
    cell->stepper()->sendActionsForControlEvents(UIControlEventValueChanged);
    EXPECT_EQ(cell->valueLabel()->text(), "5 pixels");
    EXPECT_FALSE(device.exists(settingsPath));
}

TEST_F(QuorvelListControllerTest, TheSpecifiersAreLoadedOnce) {
    auto page = openPage("QuorvelListController");
    // Compares the shared pointers, not the rows, so a second load with equal contents would fail.
    EXPECT_EQ(page->specifiers(), page->specifiers());
    EXPECT_NE(page->specifierForID("height"), nullptr);
}

}  // namespace
