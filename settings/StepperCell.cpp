/*
 * Builds a settings row from a label and a stepper, and finds such a row's cell on a page.
 * initWithStyle creates both controls with empty frames; layoutSubviews relies on both existing
 * and gives them their places from the cell's current bounds.
 */
#include "StepperCell.h"

#include "foundation/NSLog.h"

OBJC_IMPLEMENTATION(StepperCell, PSTableCell)

StepperCell* StepperCell::cellForSpecifierID(PSListController& page, const std::string& identifier) {
    PSSpecifier* row = page.specifierForID(identifier);
    const auto indexPath = row ? page.indexPathForSpecifier(row) : std::nullopt;
    UITableViewCell* cell = indexPath ? page.tableView(page.table(), *indexPath) : nullptr;
    // The kind test makes the cast valid. A missing row, a missing index path and a cell of
    // another class all reach the log line below.
    if (cell && cell->isKindOfClass(classObject())) return static_cast<StepperCell*>(cell);
    NSLog("%s: no stepper row \"%s\"", class_getName(page.isa()), identifier.c_str());
    return nullptr;
}

UITableViewCell* StepperCell::initWithStyle(NSInteger style, const std::string& reuseIdentifier) {
    if (!PSTableCell::initWithStyle(style, reuseIdentifier)) return nullptr;

    auto background = UIView::alloc();
    background->init();
    setBackgroundView(background);

    auto label = UILabel::alloc();
    label->initWithFrame(CGRectZero);
    setValueLabel(label);
    addSubview(label);

    auto stepper = UIStepper::alloc();
    stepper->initWithFrame(CGRectZero);
    setStepper(stepper);
    stepper->setAutorepeat(true);
    addSubview(stepper);
    return this;
}

void StepperCell::layoutSubviews() {
    PSTableCell::layoutSubviews();
    const CGRect b = bounds();
    valueLabel_->setFrame(CGRectMake(15, 0, 80, b.size.height));
    // In a cell 320 wide and 44 high the stepper starts at x 215, y 8.5 and ends at x 315.
    stepper_->setFrame(CGRectMake(b.size.width - 105, b.size.height * 0.5 - 13.5, 100, 27));
}

NSNumber StepperCell::value() const { return NSNumber::numberWithDouble(stepper_->value()); }
