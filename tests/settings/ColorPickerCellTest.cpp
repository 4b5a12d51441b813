/*
 * Checks the colour picker cell by itself: where it puts its wheel and sliders, the colour it
 * starts with, and how touches on it affect scrolling. The plain tests read a cell directly. The
 * touch tests place one in a view tree and watch the table's scroll switch, or the cell's colour,
 * as a finger goes down and up.
 */
#include "ColorPickerCell.h"

#include <gtest/gtest.h>

#include "UIColor+Additions.h"
#include "uikit/UITableView.h"
#include "uikit/UITouchDriver.h"

namespace {

// Layout is forced here, so callers can read the frames at once.
std::shared_ptr<ColorPickerCell> makeCell(CGFloat width, CGFloat height = 390) {
    auto cell = ColorPickerCell::alloc();
    EXPECT_EQ(cell->initWithStyle(0, "picker"), cell.get());
    cell->setFrame(CGRectMake(0, 0, width, height));
    cell->layoutIfNeeded();
    return cell;
}

// The cell's subviews in the order it adds them: wheel, brightness, opacity.
std::vector<CGRect> columnFrames(const ColorPickerCell& cell) {
    // Only the wheel and the sliders are kept; other subviews of the cell are passed over.
    std::vector<CGRect> frames;
    for (const auto& view : cell.subviews())
        if (view.get() == cell.colorPicker() || view->isKindOfClass(ColorWheelSlider::classObject()))
            frames.push_back(view->frame());
    return frames;
}

TEST(ColorPickerCellTest, CentresA300PointColumnWhateverTheCellsSize) {
    struct Case {
        CGFloat width, height, x;
    };
    // x is (width - 300) / 2: 10 for 320, 234 for 768, and -50 for 200, where the column sticks
    // out on both sides. The height of 44 shows that the cell's height plays no part.
    for (const Case& c : {Case{320, 390, 10}, Case{768, 390, 234}, Case{200, 390, -50}, Case{320, 44, 10}}) {
        auto cell = makeCell(c.width, c.height);
        EXPECT_EQ(columnFrames(*cell),
                  (std::vector<CGRect>{CGRectMake(c.x, 0, 300, 300), CGRectMake(c.x, 310, 300, 30),
                                       CGRectMake(c.x, 350, 300, 30)}))
            << c.width << " × " << c.height;
    }
}

TEST(ColorPickerCellTest, StartsWithOpaqueWhite) {
    auto cell = makeCell(320);
    EXPECT_EQ(add_RGBAHexString(*cell->value()), "ffffffff");
    EXPECT_EQ(cell->colorPicker()->superview(), cell.get());
    ASSERT_NE(cell->backgroundView(), nullptr);
}

TEST(ColorPickerCellTest, AFailingBaseInitialiserMakesNoPicker) {
    // The switch is static and outlives the cell, so it has to be turned off again or later tests
    // could not make cells.
    PSTableCell::setInitialisationFails(true);
    auto cell = ColorPickerCell::alloc();
    EXPECT_EQ(cell->initWithStyle(0, "picker"), nullptr);
    PSTableCell::setInitialisationFails(false);
    EXPECT_EQ(cell->colorPicker(), nullptr);
}

class ColorPickerCellTouchTest : public ::testing::Test {
protected:
    void SetUp() override {
        table = UITableView::alloc();
        table->initWithFrame(CGRectMake(0, 0, 320, 600), UITableViewStyleGrouped);
        // So the cell hears each touch as it comes down, not only once it lifts.
        table->setDelaysContentTouches(false);
        cell = makeCell(320);
    }
    std::shared_ptr<UITableView> table;
    std::shared_ptr<ColorPickerCell> cell;
};

TEST_F(ColorPickerCellTouchTest, ATouchOnTheCellStopsScrollingUntilItEndsOrIsCancelled) {
    table->addSubview(cell);
    // In a 320-point cell the column starts at x = 10, so x = 4 hits the cell itself.
    const CGPoint besideTheColumn{4, 200};
    UITouchDriver::touchDown(*table, besideTheColumn);
    EXPECT_FALSE(table->isScrollEnabled());
    UITouchDriver::touchUp(*table, besideTheColumn);
    EXPECT_TRUE(table->isScrollEnabled());

    UITouchDriver::touchDown(*table, besideTheColumn);
    EXPECT_FALSE(table->isScrollEnabled());
    UITouchDriver::touchCancel(*table);
    EXPECT_TRUE(table->isScrollEnabled());
}

// With a wrapper in between, the cell's direct superview is not the table, so the cell has to look
// further up to find it.
TEST_F(ColorPickerCellTouchTest, TheTableMayBeOneViewFurtherUp) {
    auto wrapper = UIView::alloc();
    wrapper->initWithFrame(CGRectMake(0, 0, 320, 600));
    wrapper->addSubview(cell);
    table->addSubview(wrapper);
    UITouchDriver::touchDown(*table, CGPointMake(4, 200));
    EXPECT_FALSE(table->isScrollEnabled());
    UITouchDriver::touchUp(*table, CGPointMake(4, 200));
    EXPECT_TRUE(table->isScrollEnabled());
}

TEST_F(ColorPickerCellTouchTest, TouchesOnTheWheelChangeTheColourButNotScrolling) {
    table->addSubview(cell);
    // The wheel's centre is at x = 10 + 150 = 160, y = 150; 140 points to the right is still
    // inside its radius of 150.
    UITouchDriver::touchDown(*table, CGPointMake(160 + 140, 150));  // the rim, right of centre: red
    EXPECT_TRUE(table->isScrollEnabled());
    UITouchDriver::touchUp(*table, CGPointMake(160 + 140, 150));
    EXPECT_NE(add_RGBAHexString(*cell->value()), "ffffffff");
}

// The cell is never added to the fixture's table. The tap has to pass without a table to switch,
// and that unrelated table must keep its setting.
TEST_F(ColorPickerCellTouchTest, WithoutATableNothingIsSwitched) {
    auto plain = UIView::alloc();
    plain->initWithFrame(CGRectMake(0, 0, 320, 600));
    plain->addSubview(cell);
    UITouchDriver::tap(*plain, CGPointMake(4, 200));
    EXPECT_TRUE(table->isScrollEnabled());
}

}  // namespace
