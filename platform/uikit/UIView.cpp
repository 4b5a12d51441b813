#include "uikit/UIView.h"

#include <algorithm>

OBJC_IMPLEMENTATION(UIView, NSObject,
                    {"layoutSubviews", objc::method<&UIView::layoutSubviews>()},
                    {"drawRect:", objc::method<&UIView::drawRect>()})

UIView* UIView::initWithFrame(CGRect frame) {
    frame_ = frame;
    return this;
}

void UIView::setFrame(CGRect frame) {
    if (frame.size != frame_.size) setNeedsLayout();
    frame_ = frame;
}

void UIView::setBackgroundColor(std::shared_ptr<UIColor> color) { backgroundColor_ = std::move(color); }

void UIView::addSubview(std::shared_ptr<UIView> view) {
    if (!view || view.get() == this) return;
    view->removeFromSuperview();
    view->superview_ = this;
    subviews_.push_back(std::move(view));
    setNeedsLayout();
}

void UIView::removeFromSuperview() {
    UIView* parent = superview_;
    if (!parent) return;
    superview_ = nullptr;
    // Hold the view while it leaves the vector that owned it.
    auto it = std::find_if(parent->subviews_.begin(), parent->subviews_.end(),
                           [this](const auto& child) { return child.get() == this; });
    if (it == parent->subviews_.end()) return;
    std::shared_ptr<UIView> self = *it;
    parent->subviews_.erase(it);
}

void UIView::sendSubviewToBack(UIView* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& child) { return child.get() == view; });
    if (it != subviews_.end()) std::rotate(subviews_.begin(), it, it + 1);
}

void UIView::bringSubviewToFront(UIView* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& child) { return child.get() == view; });
    if (it != subviews_.end()) std::rotate(it, it + 1, subviews_.end());
}

UIView* UIView::viewWithTag(NSInteger tag) {
    if (tag_ == tag) return this;
    for (const auto& child : subviews_)
        if (UIView* found = child->viewWithTag(tag)) return found;
    return nullptr;
}

void UIView::layoutIfNeeded() {
    if (needsLayout_) {
        needsLayout_ = false;
        objc_msgSend<void>(this, "layoutSubviews");
    }
    // Copy: a layout pass may add or remove subviews.
    auto children = subviews_;
    for (const auto& child : children) child->layoutIfNeeded();
}

void UIView::setNeedsDisplay() {
    needsDisplay_ = true;
    ++displayRequests_;
}
