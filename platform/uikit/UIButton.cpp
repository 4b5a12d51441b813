/*
 * A control with one label as its subview, placed by layoutSubviews from the bounds and the left
 * inset.
 */
#include "uikit/UIButton.h"

#include <algorithm>

OBJC_IMPLEMENTATION(UIButton, UIControl)

UIView* UIButton::initWithFrame(CGRect frame) {
    if (!UIControl::initWithFrame(frame)) return nullptr;
    if (titleLabel_) return this;  // initialised already
    titleLabel_ = UILabel::alloc();
    titleLabel_->init();
    titleLabel_->setTextColor(UIColor::systemBlueColor());
    addSubview(titleLabel_);
    return this;
}

void UIButton::setTitle(std::string title) {
    // Before initWithFrame there is no label, and the title is dropped.
    if (titleLabel_) titleLabel_->setText(std::move(title));
}

void UIButton::setTitleInsetLeft(CGFloat inset) {
    titleInsetLeft_ = inset;
    setNeedsLayout();
}

void UIButton::layoutSubviews() {
    const CGSize size = bounds().size;
    // Width 100 with inset 30 leaves 70; an inset of 120 gives 0, not a negative width.
    if (titleLabel_)
        titleLabel_->setFrame(
            CGRectMake(titleInsetLeft_, 0, std::max<CGFloat>(0, size.width - titleInsetLeft_), size.height));
}
