/*
 * Stacks a colour wheel and two sliders in a cell, with fixed sizes and centred horizontally. Both
 * sliders are attached to the same wheel, so the wheel has to be made first.
 */
#include "SampleWheelCell.h"

OBJC_IMPLEMENTATION(SampleWheelCell, PSTableCell)

UITableViewCell* SampleWheelCell::initWithStyle(NSInteger style, const std::string& reuseIdentifier) {
    if (!PSTableCell::initWithStyle(style, reuseIdentifier)) return nullptr;
    textLabel()->setText("");
    wheel_ = ColorWheelView::alloc();
    wheel_->initWithFrame(CGRectMake(0, 0, 200, 200));
    brightness_ = ColorWheelBrightnessSlider::alloc();
    brightness_->initWithFrame(CGRectMake(0, 0, 280, 30));
    brightness_->attachToColorWheel(wheel_.get());
    opacity_ = ColorWheelOpacitySlider::alloc();
    opacity_->initWithFrame(CGRectMake(0, 0, 280, 30));
    opacity_->attachToColorWheel(wheel_.get());
    contentView()->addSubview(wheel_);
    contentView()->addSubview(brightness_);
    contentView()->addSubview(opacity_);
    return this;
}

void SampleWheelCell::layoutSubviews() {
    PSTableCell::layoutSubviews();
    const CGFloat width = contentView()->bounds().size.width;
    // Each x centres its view: at a width of 320 the wheel starts at 60 and the sliders at 20.
    // Downwards, 10 + 200 + 10 gives 220 and 220 + 30 + 10 gives 260, so the column ends at 290.
    wheel_->setFrame(CGRectMake((width - 200) / 2, 10, 200, 200));
    brightness_->setFrame(CGRectMake((width - 280) / 2, 220, 280, 30));
    opacity_->setFrame(CGRectMake((width - 280) / 2, 260, 280, 30));
}
