#pragma once
#include "preferences/PSTableCell.h"
#include "uikit/UILabel.h"
#include "uikit/UIStepper.h"

// A custom cell: a stepper between the specifier's "min" and "max", starting at
// its "default", and a label "<label>: <value>" on the left.
class SampleCounterCell : public PSTableCell {
    OBJC_INTERFACE(SampleCounterCell)
public:
    SampleCounterCell() = default;

    UITableViewCell* initWithStyle(NSInteger style, const std::string& reuseIdentifier) override;
    void layoutSubviews() override;

    UIStepper* stepper() const { return stepper_.get(); }
    UILabel* countLabel() const { return countLabel_.get(); }
    // Back to the default.
    void reset();
    void stepperChanged(id sender);

private:
    void showCount();

    std::shared_ptr<UIStepper> stepper_;
    std::shared_ptr<UILabel> countLabel_;
};
