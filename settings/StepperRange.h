#pragma once
#include <optional>

#include "preferences/PSSpecifier.h"
#include "uikit/UIStepper.h"

// The limits a specifier list gives a stepper row: its "min" and "max", finite
// numbers with the minimum below the maximum. A list is data, so any such pair
// is accepted, whatever limits the stepper had before.
struct StepperRange {
    double minimum;
    double maximum;

    // The row's range; nothing when "min" or "max" is missing or no finite
    // number, or when the minimum is not below the maximum.
    static std::optional<StepperRange> ofRow(const PSSpecifier& row);
    // Gives the stepper the row's range; a row without one leaves the stepper's
    // own limits, and says so in the log.
    static void applyRowRange(const PSSpecifier& row, UIStepper& stepper);

    // Sets both limits in an order the stepper accepts: it keeps its minimum
    // below its maximum after every single change.
    void applyTo(UIStepper& stepper) const;
};
