#pragma once
#include <memory>

#include "foundation/NSNumber.h"
#include "preferences/PSListController.h"
#include "preferences/PSTableCell.h"
#include "uikit/UILabel.h"
#include "uikit/UIStepper.h"

// A settings row with a value text on the left and a stepper on the right. The
// cell only builds and places the two controls; the page that owns the row sets
// the stepper's limits and value, listens to it and writes the text.
class StepperCell : public PSTableCell {
    OBJC_INTERFACE(StepperCell)
public:
    StepperCell() = default;

    // The stepper cell of a page's row, found by the row's specifier ID and made
    // if the table has not made it yet. Null, with a log line, when the page has
    // no such row or the row is no stepper cell.
    static StepperCell* cellForSpecifierID(PSListController& page, const std::string& identifier);

    UITableViewCell* initWithStyle(NSInteger style, const std::string& reuseIdentifier) override;
    // Label at (15, 0, 80, H); stepper 100 × 27 with its right edge 5 points
    // inside the cell's, centred vertically.
    void layoutSubviews() override;
    // The stepper's current value, unrounded.
    NSNumber value() const;

    UILabel* valueLabel() const { return valueLabel_.get(); }
    void setValueLabel(std::shared_ptr<UILabel> label) { valueLabel_ = std::move(label); }
    UIStepper* stepper() const { return stepper_.get(); }
    void setStepper(std::shared_ptr<UIStepper> stepper) { stepper_ = std::move(stepper); }

private:
    // Destroyed in reverse order: the stepper first, then the label, then the base.
    std::shared_ptr<UILabel> valueLabel_;
    std::shared_ptr<UIStepper> stepper_;
};
