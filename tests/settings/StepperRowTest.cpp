// Both pages' stepper rows as their specifier lists describe them: found by
// specifier ID wherever they stand, with any valid range, and with a log line
// instead of a stop when a list lacks the row or a valid range.

#include <gtest/gtest.h>

#include <string>
#include <tuple>

#include "PageFixture.h"
#include "StepperCell.h"
#include "foundation/NSLog.h"

namespace {

// A settings page under test: the class to open, the name of its specifier list without ".plist",
// and the specifier ID of its stepper row.
struct Page {
    const char* className;
    const char* list;
    const char* row;
};

const Page mainPage{"QuorvelListController", "Quorvel", "height"};
const Page colourPage{"BarColorController", "BarColorController", "colorPercent"};

std::string group() { return "<dict><key>cell</key><string>PSGroupCell</string></dict>"; }

// The range is spliced in as raw XML, so a case can leave out either bound or give it a wrong
// type. The default is fixed at 2, which some of the ranges below exclude.
std::string stepperRow(const Page& page, const std::string& range, const char* cellClass = "StepperCell") {
    return std::string("<dict><key>cellClass</key><string>") + cellClass + "</string><key>id</key><string>" +
           page.row + "</string>" + range + "<key>default</key><real>2</real></dict>";
}

class StepperRowTest : public PageFixture {
protected:
    // Call this before openPage, so that the page finds this list in the bundle when it loads.
    void writeList(const Page& page, const std::string& items) {
        device.write(std::string(bundlePath) + "/" + page.list + ".plist",
                     "<plist version=\"1.0\"><dict><key>items</key><array>" + items + "</array></dict></plist>");
    }

    // Gives null both when the row has no cell and when its cell is of another class. The class
    // check has to come first, as the static_cast checks nothing itself.
    StepperCell* stepperOf(PSListController& page, const Page& which) {
        PSTableCell* cell = page.cachedCellForSpecifierID(which.row);
        return cell && cell->isKindOfClass(StepperCell::classObject()) ? static_cast<StepperCell*>(cell) : nullptr;
    }

    bool logged(const std::string& part) const {
        for (const auto& line : log.lines())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

    NSLogCapture log;
};

// The minimum and maximum are what the stepper must end up with, not what the list says: for an
// invalid range they are 0 and 100, the stepper's own.
struct RangeCase {
    const char* name;
    std::string range;  // the row's "min" and "max" entries
    double minimum, maximum;
    bool rangeIsValid;
};

class RangeTest : public StepperRowTest, public ::testing::WithParamInterface<std::tuple<Page, RangeCase>> {};

// The stepper row is the first row of the second group here. The default of 2 lies outside ranges
// such as 150 to 300 and -50 to -10, so the two value checks show that the stepper's value is
// brought into the range as well.
TEST_P(RangeTest, AnyValidRangeIsTakenAndAnyOtherLeavesTheSteppersOwn) {
    const auto& [page, range] = GetParam();
    writeList(page, group() + group() + stepperRow(page, range.range));
    auto opened = openPage(page.className);
    StepperCell* cell = stepperOf(*opened, page);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->stepper()->minimumValue(), range.minimum);
    EXPECT_EQ(cell->stepper()->maximumValue(), range.maximum);
    EXPECT_GE(cell->stepper()->value(), range.minimum);
    EXPECT_LE(cell->stepper()->value(), range.maximum);
    // Compares two booleans, so the message must appear for an invalid range and must be absent
    // for a valid one.
    EXPECT_EQ(logged(std::string("the row \"") + page.row + "\" has no range"), !range.rangeIsValid);
}

// Combine runs each of the eight ranges on both pages. A range counts as valid only if both bounds
// are numbers and the minimum is below the maximum: equal bounds, 5 and 5, are refused just as 300
// to 150 is, and texts are not converted to numbers.
INSTANTIATE_TEST_SUITE_P(
    Lists, RangeTest,
    ::testing::Combine(
        ::testing::Values(mainPage, colourPage),
        ::testing::Values(
            RangeCase{"above_the_steppers_own_maximum", "<key>min</key><real>150</real><key>max</key><real>300</real>",
                      150, 300, true},
            RangeCase{"below_zero", "<key>min</key><real>-50</real><key>max</key><real>-10</real>", -50, -10, true},
            RangeCase{"integers", "<key>min</key><integer>1</integer><key>max</key><integer>5</integer>", 1, 5, true},
            RangeCase{"missing", "", 0, 100, false},
            RangeCase{"only_a_minimum", "<key>min</key><real>5</real>", 0, 100, false},
            RangeCase{"inverted", "<key>min</key><real>300</real><key>max</key><real>150</real>", 0, 100, false},
            RangeCase{"empty", "<key>min</key><real>5</real><key>max</key><real>5</real>", 0, 100, false},
            RangeCase{"texts", "<key>min</key><string>1</string><key>max</key><string>9</string>", 0, 100, false})),
    [](const auto& info) {
        // Joins row and range names, as in "height_missing"; the row alone would repeat for each
        // range, and test names must be unique within a suite.
        return std::string(std::get<0>(info.param).row) + "_" + std::get<1>(info.param).name;
    });

class LookupTest : public StepperRowTest, public ::testing::WithParamInterface<Page> {};

TEST_P(LookupTest, TheStepperRowIsFoundByItsIdWhereverItStands) {
    const Page& page = GetParam();
    const std::string range = "<key>min</key><real>1</real><key>max</key><real>9</real>";
    // The stepper is the sixth item, the second row of the third group, so a lookup by a fixed
    // section or row would miss it.
    writeList(page, group() + "<dict><key>label</key><string>first</string></dict>" + group() + group() +
                        "<dict><key>label</key><string>before</string></dict>" + stepperRow(page, range));
    auto opened = openPage(page.className);
    StepperCell* cell = stepperOf(*opened, page);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->stepper()->maximumValue(), 9);
    EXPECT_FALSE(cell->valueLabel()->text().empty());
    // An empty log rules out both the missing-row and the missing-range message.
    EXPECT_TRUE(log.lines().empty());
}

TEST_P(LookupTest, AMissingStepperRowIsLoggedAndThePageStillOpens) {
    const Page& page = GetParam();
    writeList(page, group() + "<dict><key>label</key><string>only row</string></dict>");
    auto opened = openPage(page.className);
    // The one group in the list gives one section, which shows that the page loaded its list
    // although the stepper row is absent.
    EXPECT_EQ(opened->numberOfSectionsInTableView(opened->table()), 1);
    EXPECT_TRUE(logged(std::string("no stepper row \"") + page.row + "\""));
}

// The row has the right ID but a plain PSTableCell, so the ID alone is not enough: the page must
// check the cell's class before using it as a stepper, and it reports the row as missing.
TEST_P(LookupTest, ARowOfAnotherCellClassIsNoStepperRow) {
    const Page& page = GetParam();
    writeList(page, group() + group() + stepperRow(page, "", "PSTableCell"));
    openPage(page.className);
    EXPECT_TRUE(logged(std::string("no stepper row \"") + page.row + "\""));
}

INSTANTIATE_TEST_SUITE_P(Pages, LookupTest, ::testing::Values(mainPage, colourPage),
                         [](const auto& info) { return std::string(info.param.className); });

}  // namespace
