/*
 * Checks how StepperCell builds and lays out its label and stepper, with no page around the cell.
 * makeCell allocates and initialises a cell; the tests then set a frame, force a layout pass and
 * read the controls back. The failing-initialiser test flips a static switch on PSTableCell, which
 * must be off again before another test makes a cell.
 */
#include "StepperCell.h"

#include <gtest/gtest.h>

namespace {

std::shared_ptr<StepperCell> makeCell() {
    auto cell = StepperCell::alloc();
    EXPECT_EQ(cell->initWithStyle(0, "stepper"), cell.get());
    return cell;
}

struct LayoutCase {
    CGSize bounds;
    CGRect label, stepper;
};

TEST(StepperCellTest, PlacesTheLabelLeftAndTheStepperRightAtEveryLayout) {
    // The label keeps x 15 and width 80 and takes the full height. The stepper ends 5 short of the
    // right edge and is centred vertically: for 320 by 44, x is 320 - 100 - 5 = 215 and y is (44 -
    // 27) / 2 = 8.5. Nothing is clamped, so a 100 by 10 cell gives -5 and -8.5.
    const LayoutCase cases[] = {
        {{320, 44}, CGRectMake(15, 0, 80, 44), CGRectMake(215, 8.5, 100, 27)},
        {{375, 60}, CGRectMake(15, 0, 80, 60), CGRectMake(270, 16.5, 100, 27)},
        {{100, 10}, CGRectMake(15, 0, 80, 10), CGRectMake(-5, -8.5, 100, 27)},
    };
    // One cell serves all cases, so each layout must also replace the frames of the one before.
    auto cell = makeCell();
    for (const auto& c : cases) {
        cell->setFrame(CGRect{{0, 0}, c.bounds});
        cell->layoutIfNeeded();
        EXPECT_EQ(cell->valueLabel()->frame(), c.label) << c.bounds.width;
        EXPECT_EQ(cell->stepper()->frame(), c.stepper) << c.bounds.width;
    }
}

TEST(StepperCellTest, BuildsItsControlsAsItsOwnSubviewsAndSetsNothingElse) {
    auto cell = makeCell();
    EXPECT_EQ(cell->valueLabel()->superview(), cell.get());
    EXPECT_EQ(cell->stepper()->superview(), cell.get());
    ASSERT_NE(cell->backgroundView(), nullptr);
    EXPECT_TRUE(cell->backgroundView()->subviews().empty());
    EXPECT_EQ(cell->backgroundView()->backgroundColor(), nullptr);
    EXPECT_TRUE(cell->stepper()->autorepeat());
    EXPECT_EQ(cell->valueLabel()->text(), "");
    EXPECT_EQ(cell->stepper()->minimumValue(), 0);
    EXPECT_EQ(cell->stepper()->maximumValue(), 100);
    EXPECT_EQ(cell->stepper()->value(), 0);

    cell->stepper()->setStepValue(0.5);
    cell->stepper()->setValue(2.5);
    EXPECT_EQ(cell->value().doubleValue(), 2.5);
}

TEST(StepperCellTest, AFailingBaseInitialiserMakesNoControls) {
    PSTableCell::setInitialisationFails(true);
    auto cell = StepperCell::alloc();
    EXPECT_EQ(cell->initWithStyle(0, "stepper"), nullptr);
    PSTableCell::setInitialisationFails(false);
    EXPECT_EQ(cell->valueLabel(), nullptr);
    EXPECT_EQ(cell->stepper(), nullptr);
}

}  // namespace
