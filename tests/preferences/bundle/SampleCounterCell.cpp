/*
 * Builds a settings row around a stepper whose range and starting value come from the row's
 * specifier. A change on the stepper reaches stepperChanged() through the selector registered
 * below, which rewrites the label; reset() ends with the same step. Both subviews exist only after
 * initWithStyle() has succeeded, and the other methods use them unchecked.
 */
#include "SampleCounterCell.h"

#include <string>

OBJC_IMPLEMENTATION(SampleCounterCell, PSTableCell,
                    {"stepperChanged:", objc::method<&SampleCounterCell::stepperChanged>()})

namespace {

double numberProperty(const PSSpecifier& specifier, const char* key, double fallback) {
    auto number = specifier.propertyForKey(key).number();
    return number ? number->doubleValue() : fallback;
}

}  // namespace

UITableViewCell* SampleCounterCell::initWithStyle(NSInteger style, const std::string& reuseIdentifier) {
    if (!PSTableCell::initWithStyle(style, reuseIdentifier)) return nullptr;
    textLabel()->setText("");
    stepper_ = UIStepper::alloc();
    stepper_->initWithFrame(CGRectMake(0, 0, 94, 29));
    // The limits go in before the value, since a stepper clamps a value to the range it has at
    // that moment: a default of 150 with a max of 200 would otherwise stop at the stock maximum of
    // 100.
    stepper_->setMaximumValue(numberProperty(*specifier(), "max", 100));
    stepper_->setMinimumValue(numberProperty(*specifier(), "min", 0));
    stepper_->setValue(numberProperty(*specifier(), "default", 0));
    stepper_->addTarget(this, "stepperChanged:", UIControlEventValueChanged);
    countLabel_ = UILabel::alloc();
    countLabel_->init();
    contentView()->addSubview(countLabel_);
    contentView()->addSubview(stepper_);
    showCount();
    return this;
}

void SampleCounterCell::layoutSubviews() {
    PSTableCell::layoutSubviews();
    const CGRect bounds = contentView()->bounds();
    const CGSize size = stepper_->frame().size;
    stepper_->setFrame(CGRectMake(bounds.size.width - margin - size.width, (bounds.size.height - size.height) / 2,
                                  size.width, size.height));
    // Three margins: the left edge, the gap before the stepper and the right edge.
    countLabel_->setFrame(CGRectMake(margin, 0, bounds.size.width - 3 * margin - size.width, bounds.size.height));
}

void SampleCounterCell::reset() {
    stepper_->setValue(numberProperty(*specifier(), "default", 0));
    // Setting the value in code sends no action, so the label is refreshed here.
    showCount();
}

void SampleCounterCell::stepperChanged(id) { showCount(); }

void SampleCounterCell::showCount() {
    countLabel_->setText(specifier()->name() + ": " + std::to_string(static_cast<long>(stepper_->value())));
}
