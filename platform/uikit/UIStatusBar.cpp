#include "uikit/UIStatusBar.h"

OBJC_IMPLEMENTATION(UIStatusBar, UIView)

namespace {

UIStatusBarItemView* addItem(UIView* bar, UIStatusBarItemView::Kind kind) {
    auto item = UIStatusBarItemView::alloc();
    item->initWithKind(kind);
    bar->addSubview(item);
    return item.get();
}

}  // namespace

UIView* UIStatusBar::initWithFrame(CGRect frame) {
    if (!UIView::initWithFrame(frame)) return nullptr;
    setBackgroundColor(UIColor::blackColor());
    signal_ = addItem(this, UIStatusBarItemView::Kind::signal);
    time_ = addItem(this, UIStatusBarItemView::Kind::time);
    battery_ = addItem(this, UIStatusBarItemView::Kind::battery);
    return this;
}

void UIStatusBar::layoutSubviews() {
    const CGRect b = bounds();
    const CGFloat height = b.size.height;
    if (signal_) signal_->setFrame(CGRectMake(6, 0, 40, height));
    if (time_) time_->setFrame(CGRectMake(b.size.width * 0.5 - 30, 0, 60, height));
    if (battery_) battery_->setFrame(CGRectMake(b.size.width - 6 - 34, 0, 34, height));
}

void UIStatusBar::removeItems() {
    for (UIStatusBarItemView* item : {signal_, time_, battery_})
        if (item) item->removeFromSuperview();
    signal_ = time_ = battery_ = nullptr;
    setBackgroundColor(UIColor::clearColor());
}
