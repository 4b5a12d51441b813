#include "uikit/UIView.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>

#include "uikit/UIGraphics.h"

OBJC_IMPLEMENTATION(UIView, UIResponder,
                    {"layoutSubviews", objc::method<&UIView::layoutSubviews>()},
                    {"drawRect:", objc::method<&UIView::drawRect>()})

namespace {

std::atomic<std::uint64_t> viewsMade{0};

}  // namespace

UIView::UIView() : serialNumber_(++viewsMade) {}

UIView* UIView::initWithFrame(CGRect frame) {
    frame_ = frame;
    return this;
}

void UIView::setFrame(CGRect frame) {
    const CGSize before = frame_.size;
    frame_ = frame;
    if (frame.size == before) return;
    setNeedsLayout();
    const CGFloat wider = frame.size.width - before.width, taller = frame.size.height - before.height;
    for (const auto& child : subviews_) {
        const UIViewAutoresizing mask = child->autoresizingMask_;
        if (mask == UIViewAutoresizingNone) continue;
        CGRect resized = child->frame_;
        if (mask & UIViewAutoresizingFlexibleWidth) resized.size.width += wider;
        if (mask & UIViewAutoresizingFlexibleHeight) resized.size.height += taller;
        child->setFrame(resized);
    }
}

void UIView::setBackgroundColor(std::shared_ptr<UIColor> color) {
    if (color == backgroundColor_) return;
    backgroundColor_ = std::move(color);
    appearanceChanged();
}

void UIView::addSubview(std::shared_ptr<UIView> view) {
    if (!view || view.get() == this) return;
    view->removeFromSuperview();
    view->superview_ = this;
    ++view->placementVersion_;
    subviews_.push_back(std::move(view));
    ++subviewChanges_;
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
    ++parent->subviewChanges_;
}

void UIView::sendSubviewToBack(UIView* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& child) { return child.get() == view; });
    if (it == subviews_.end()) return;
    if (it != subviews_.begin()) ++view->placementVersion_;
    std::rotate(subviews_.begin(), it, it + 1);
    ++subviewChanges_;
}

void UIView::bringSubviewToFront(UIView* view) {
    auto it = std::find_if(subviews_.begin(), subviews_.end(), [view](const auto& child) { return child.get() == view; });
    if (it == subviews_.end()) return;
    if (it + 1 != subviews_.end()) ++view->placementVersion_;
    std::rotate(it, it + 1, subviews_.end());
    ++subviewChanges_;
}

UIView* UIView::viewWithTag(NSInteger tag) {
    if (tag_ == tag) return this;
    // A child's own tag is its subtree's first candidate; only a child with
    // subviews is searched further.
    for (const auto& child : subviews_) {
        if (child->tag_ == tag) return child.get();
        if (child->subviews_.empty()) continue;
        if (UIView* found = child->viewWithTag(tag)) return found;
    }
    return nullptr;
}

UIView* UIView::hitTest(CGPoint point, UIEvent* event) {
    if (hidden_ || !userInteractionEnabled_ || !pointInside(point, event)) return nullptr;
    // Copy: a view's pointInside or hitTest may change the tree.
    auto children = subviews_;
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        const CGPoint origin = (*it)->frame().origin;
        if (UIView* hit = (*it)->hitTest(CGPointMake(point.x - origin.x, point.y - origin.y), event)) return hit;
    }
    return this;
}

bool UIView::pointInside(CGPoint point, UIEvent* event) const { return CGRectContainsPoint(bounds(), point); }

namespace {

// The view's top-left corner in its window's coordinates.
CGPoint originInWindow(const UIView* view) {
    CGPoint origin;
    for (; view && view->superview(); view = view->superview()) {
        origin.x += view->frame().origin.x;
        origin.y += view->frame().origin.y;
    }
    return origin;
}

}  // namespace

CGPoint UIView::convertPoint(CGPoint point, UIView* toView) const {
    const CGPoint from = originInWindow(this), to = originInWindow(toView);
    return CGPointMake(point.x + from.x - to.x, point.y + from.y - to.y);
}

CGPoint UIView::convertPointFromView(CGPoint point, UIView* fromView) const {
    const CGPoint from = originInWindow(fromView), to = originInWindow(this);
    return CGPointMake(point.x + from.x - to.x, point.y + from.y - to.y);
}

UIView* UIView::window() const {
    const UIView* view = this;
    while (view->superview()) view = view->superview();
    return const_cast<UIView*>(view);
}

void UIView::layoutIfNeeded() {
    if (needsLayout_) {
        needsLayout_ = false;
        objc_msgSend<void>(this, "layoutSubviews");
    }
    // The list is walked in place, without a copy. A child's layout may add,
    // remove or reorder this view's subviews, itself among them: the child is
    // held while it lays out, the subviews present when the walk starts are
    // marked, and after a change the walk starts over, skipping those no longer
    // marked. So every subview present at the start and still there when its
    // turn comes is laid out exactly once; one added meanwhile waits for the
    // next pass, as it would have with a copy. A subview with no layout asked
    // for and no subviews of its own has nothing to do, and sends no message
    // that could change the list: it is passed over without being held.
    static std::uint64_t walks = 0;
    const std::uint64_t walk = ++walks;
    for (const auto& child : subviews_) child->pendingLayoutWalk_ = walk;
    std::size_t next = 0;
    while (next < subviews_.size()) {
        UIView& pending = *subviews_[next];
        if (pending.pendingLayoutWalk_ != walk) {
            ++next;
            continue;
        }
        pending.pendingLayoutWalk_ = 0;
        if (!pending.needsLayout_ && pending.subviews_.empty()) {
            ++next;
            continue;
        }
        const std::shared_ptr<UIView> child = subviews_[next];
        const unsigned changes = subviewChanges_;
        child->layoutIfNeeded();
        next = subviewChanges_ == changes ? next + 1 : 0;
    }
}

void UIView::setNeedsDisplay() {
    needsDisplay_ = true;
    ++displayRequests_;
}

void UIView::setNeedsDisplayInRect(CGRect rect) {
    rect = CGRectStandardize(rect);
    if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y) ||
        !std::isfinite(rect.origin.x + rect.size.width) || !std::isfinite(rect.origin.y + rect.size.height)) {
        setNeedsDisplay();
        return;
    }
    // In double: CGFloat is float on some devices.
    double left = std::max(0.0, double(rect.origin.x)), top = std::max(0.0, double(rect.origin.y));
    double right = std::min(double(frame_.size.width), double(rect.origin.x) + rect.size.width);
    double bottom = std::min(double(frame_.size.height), double(rect.origin.y) + rect.size.height);
    if (!(right > left) || !(bottom > top)) return;
    if (invalidRect_.size.width > 0) {
        const CGRect& before = invalidRect_;
        left = std::min(left, double(before.origin.x));
        top = std::min(top, double(before.origin.y));
        right = std::max(right, double(before.origin.x) + before.size.width);
        bottom = std::max(bottom, double(before.origin.y) + before.size.height);
    }
    invalidRect_ = CGRectMake(left, top, right - left, bottom - top);
}

void UIView::appearanceChanged() {
    ++appearanceVersion_;
    partsRedrawn_.clear();
}

bool UIView::backingStoreRedrawsSince(std::uint64_t version, std::vector<UIPixelRect>* pixels) const {
    if (version == appearanceVersion_) return true;
    // The parts remembered have consecutive versions; they must reach back to the one after `version`.
    if (version > appearanceVersion_ || partsRedrawn_.empty() || partsRedrawn_.front().version > version + 1)
        return false;
    for (const PartRedrawn& part : partsRedrawn_)
        if (part.version > version) pixels->push_back(part.pixels);
    return true;
}

bool UIView::backingStorePixelSize(CGSize size, CGFloat scale, int* width, int* height) {
    // Rounding noise just above a whole number stays that number: a width of
    // 0.1 + 0.2 points at scale 10 comes to 3.0000000000000004 and must give 3
    // pixels, not 4.
    auto pixels = [scale](CGFloat points) { return std::ceil(points * scale - 1e-6); };
    const double w = pixels(size.width), h = pixels(size.height);
    if (!std::isfinite(scale) || !(scale > 0) || !std::isfinite(w) || !std::isfinite(h) || !(w >= 1) || !(h >= 1) ||
        w > maximumBackingStoreSide || h > maximumBackingStoreSide || w * h > maximumBackingStorePixels)
        return false;
    *width = static_cast<int>(w);
    *height = static_cast<int>(h);
    return true;
}

void UIView::displayIfNeeded(CGFloat scale) {
    const CGRect b = bounds();
    if (!needsDisplay_ && backingStore_ && backingStoreSize_ == b.size && backingStoreScale_ == scale) {
        if (invalidRect_.size.width > 0) drawPart(scale);
        return;
    }
    invalidRect_ = CGRectZero;
    int width, height;
    if (!backingStorePixelSize(b.size, scale, &width, &height)) {
        // Content drawn for another size must not stand in for this one.
        if (backingStore_) appearanceChanged();
        backingStore_.reset();
        return;
    }
    // A fresh image starts fully transparent.
    appearanceChanged();
    backingStore_.reset(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
    if (cairo_surface_status(backingStore_.get()) != CAIRO_STATUS_SUCCESS) {
        backingStore_.reset();
        return;
    }
    backingStoreSize_ = b.size;
    backingStoreScale_ = scale;

    drawInto(cairo_create(backingStore_.get()), scale, b);
    if (backingStore_) cairo_surface_flush(backingStore_.get());
    needsDisplay_ = false;
}

void UIView::drawPart(CGFloat scale) {
    cairo_surface_t* store = backingStore_.get();
    const CGRect part = invalidRect_;
    invalidRect_ = CGRectZero;
    // The part in whole pixels of the store, as it is copied.
    const double left = std::floor(double(part.origin.x) * scale), top = std::floor(double(part.origin.y) * scale);
    const double right = std::min(double(cairo_image_surface_get_width(store)),
                                  std::ceil((double(part.origin.x) + part.size.width) * scale));
    const double bottom = std::min(double(cairo_image_surface_get_height(store)),
                                   std::ceil((double(part.origin.y) + part.size.height) * scale));
    if (!(right > left) || !(bottom > top)) return;
    const UIPixelRect pixels{int(left), int(top), int(right - left), int(bottom - top)};

    // Drawn on a clear image of the store's size without a clip of its own:
    // Cairo smooths edges that cross a clip a little differently, and the
    // pixels must be those of a drawing of the whole view.
    cairo_surface_t* scratch = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, cairo_image_surface_get_width(store),
                                                          cairo_image_surface_get_height(store));
    if (cairo_surface_status(scratch) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(scratch);
        setNeedsDisplay();
        return;
    }
    drawInto(cairo_create(scratch), scale,
             CGRectMake(left / scale, top / scale, (right - left) / scale, (bottom - top) / scale));
    cairo_surface_flush(scratch);
    if (backingStore_.get() != store) {
        // The drawing changed the view so that its store went.
        cairo_surface_destroy(scratch);
        return;
    }
    cairo_t* cr = cairo_create(store);
    cairo_rectangle(cr, pixels.x, pixels.y, pixels.width, pixels.height);
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, scratch, 0, 0);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(scratch);
    cairo_surface_flush(store);
    ++appearanceVersion_;
    partsRedrawn_.push_back({appearanceVersion_, pixels});
    if (partsRedrawn_.size() > partsRemembered) partsRedrawn_.erase(partsRedrawn_.begin());
}

void UIView::drawInto(cairo_t* cr, CGFloat scale, CGRect rect) {
    const CGRect b = bounds();
    cairo_scale(cr, scale, scale);
    // The image is rounded up to whole pixels; the view's content ends at its bounds.
    cairo_rectangle(cr, 0, 0, b.size.width, b.size.height);
    cairo_clip(cr);
    CGContextRef context = CGCairoContextCreate(cr);
    cairo_destroy(cr);
    UIGraphicsPushContext(context);
    ++drawCount_;
    objc_msgSend<void, CGRect>(this, "drawRect:", rect);
    UIGraphicsPopContext();
    CGContextRelease(context);
}
