/*
 * Turns a row's "min" and "max" into stepper limits, checking the pair before the stepper is
 * touched, so a refused pair changes nothing.
 */
#include "StepperRange.h"

#include <cmath>

#include "foundation/NSLog.h"

std::optional<StepperRange> StepperRange::ofRow(const PSSpecifier& row) {
    const auto minimum = row.numberForKey("min");
    const auto maximum = row.numberForKey("max");
    if (!minimum || !maximum) return std::nullopt;
    const StepperRange range{minimum->doubleValue(), maximum->doubleValue()};
    // Equal limits are refused too: 5 and 5 give no range.
    if (!std::isfinite(range.minimum) || !std::isfinite(range.maximum) || !(range.minimum < range.maximum))
        return std::nullopt;
    return range;
}

void StepperRange::applyRowRange(const PSSpecifier& row, UIStepper& stepper) {
    if (auto range = ofRow(row)) {
        range->applyTo(stepper);
        return;
    }
    NSLog("the row \"%s\" has no range of numbers \"min\" below \"max\"; its stepper keeps %g to %g",
          row.identifier().c_str(), stepper.minimumValue(), stepper.maximumValue());
}

void StepperRange::applyTo(UIStepper& stepper) const {
    // A new minimum at or above the current maximum needs the new maximum first.
    if (minimum < stepper.maximumValue()) {
        // For -50 to -10 on a stepper at 0 to 100, setting the maximum first would put it below
        // the minimum of 0.
        stepper.setMinimumValue(minimum);
        stepper.setMaximumValue(maximum);
    } else {
        // For 200 to 300 on a stepper at 0 to 100, setting the minimum first would put it above
        // the maximum of 100.
        stepper.setMaximumValue(maximum);
        stepper.setMinimumValue(minimum);
    }
}
