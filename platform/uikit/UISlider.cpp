/*
 * Maps a value between two limits to a thumb position and a touch position back to a value.
 * Drawing and touch handling both use trackStartX and trackEndX, so the thumb is drawn where a
 * touch would put it. The setters keep minimum <= value <= maximum. Both tracking methods go
 * through trackTouch, which sets the value, calls the subclass hook and then sends the event.
 */
#include "uikit/UISlider.h"

#include <algorithm>
#include <cmath>

#include "uikit/UIDrawing.h"
#include "uikit/UIGraphics.h"
#include "uikit/UITouch.h"

OBJC_IMPLEMENTATION(UISlider, UIControl)

void UISlider::setValue(float value) {
    // NaN would pass through the clamp and then compare unequal to everything.
    if (std::isnan(value)) return;
    value = std::clamp(value, minimumValue_, maximumValue_);
    if (value == value_) return;
    value_ = value;
    setNeedsDisplay();
}

void UISlider::setMinimumValue(float minimum) {
    if (std::isnan(minimum)) return;
    minimumValue_ = minimum;
    // The maximum moves up first because std::clamp needs its lower limit not to exceed its upper
    // one. With limits 0 and 1, a minimum of 5 makes the maximum and the value 5 as well.
    maximumValue_ = std::max(maximumValue_, minimum);
    value_ = std::clamp(value_, minimumValue_, maximumValue_);
    setNeedsDisplay();
}

void UISlider::setMaximumValue(float maximum) {
    if (std::isnan(maximum)) return;
    maximumValue_ = maximum;
    minimumValue_ = std::min(minimumValue_, maximum);
    value_ = std::clamp(value_, minimumValue_, maximumValue_);
    setNeedsDisplay();
}

CGFloat UISlider::thumbRadius() const {
    const CGSize size = bounds().size;
    // A quarter of the width at most leaves the track at least half the slider's width. A 100 by
    // 30 slider gets min(14, 15, 25) = 14, so its track runs from 14 to 86.
    return std::max<CGFloat>(0, std::min<CGFloat>({14, size.height / 2, size.width / 4}));
}

CGFloat UISlider::trackStartX() const { return thumbRadius(); }

CGFloat UISlider::trackEndX() const { return bounds().size.width - thumbRadius(); }

void UISlider::trackTouch(UITouch* touch) {
    const double length = trackEndX() - trackStartX();
    // Written as a negation so that NaN is rejected along with an empty track, before the
    // division.
    if (!(length > 0) || !std::isfinite(length)) return;
    // On a track from 14 to 86, a touch at x = 50 gives 36 / 72 = 0.5.
    const double fraction = std::clamp((touch->locationInView(this).x - trackStartX()) / length, 0.0, 1.0);
    const float before = value_;
    // The subtraction is done in double, as the distance between two large float limits could
    // overflow a float.
    setValue(static_cast<float>(minimumValue_ + fraction * (double(maximumValue_) - minimumValue_)));
    // Called even when the value stayed the same, unlike the event below.
    valueTracked();
    if (value_ != before) sendActionsForControlEvents(UIControlEventValueChanged);
}

bool UISlider::beginTrackingWithTouch(UITouch* touch, UIEvent* event) {
    trackTouch(touch);
    return true;
}

bool UISlider::continueTrackingWithTouch(UITouch* touch, UIEvent* event) {
    trackTouch(touch);
    return true;
}

CGFloat UISlider::trackHeight() const { return std::min<CGFloat>(4, bounds().size.height / 4); }

void UISlider::drawTrack(cairo_t* cr, CGRect track, CGFloat thumbX) {
    const double start = track.origin.x, end = start + track.size.width;
    const double y = track.origin.y, height = track.size.height;
    const auto tint = UIColor::systemBlueColor();
    const auto grey = UIColor::colorWithWhite(0.85, 1);
    UIDrawing::setColor(cr, isEnabled() ? tint.get() : grey.get());
    // Both parts are rounded where they meet at thumbX; drawRect paints the thumb over the joint
    // afterwards.
    UIDrawing::addRoundedRect(cr, CGRectMake(start, y, thumbX - start, height), height / 2);
    cairo_fill(cr);
    UIDrawing::setColor(cr, grey.get());
    UIDrawing::addRoundedRect(cr, CGRectMake(thumbX, y, end - thumbX, height), height / 2);
    cairo_fill(cr);
}

void UISlider::drawRect(CGRect rect) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    const CGSize size = bounds().size;
    if (!context || !UIDrawing::drawable(size)) return;
    cairo_t* cr = CGContextGetCairo(context);
    const double range = double(maximumValue_) - minimumValue_;
    // Equal limits would divide by zero, so the thumb then rests at the start.
    const double fraction = range > 0 ? (value_ - minimumValue_) / range : 0;
    const double start = trackStartX(), end = trackEndX();
    const double thumbX = start + fraction * (end - start);
    const double middle = size.height / 2;
    const double track = trackHeight();

    cairo_save(cr);
    drawTrack(cr, CGRectMake(start, middle - track / 2, std::max(0.0, end - start), track), thumbX);
    cairo_restore(cr);

    cairo_save(cr);
    const double r = thumbRadius();
    // Drops any path left by a drawTrack override, which the arc would otherwise be joined to.
    cairo_new_path(cr);
    // Half a point less leaves room for the outer half of the outline, so the thumb ends at its
    // radius.
    cairo_arc(cr, thumbX, middle, std::max(0.0, r - 0.5), 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_stroke(cr);
    cairo_restore(cr);
}
