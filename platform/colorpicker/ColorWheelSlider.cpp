#include "colorpicker/ColorWheelSlider.h"

#include <algorithm>
#include <cmath>

#include "uikit/UIDrawing.h"
#include "uikit/UIGraphics.h"
#include "uikit/UITouch.h"

OBJC_IMPLEMENTATION(ColorWheelSlider, UIControl)

void ColorWheelSlider::attachToColorWheel(ColorWheelView* wheel) {
    wheel_ = wheel ? std::static_pointer_cast<ColorWheelView>(wheel->weak_from_this().lock()) : nullptr;
    if (!wheel) return;
    setValue(valueOfWheel(*wheel));
    wheel->addDependentView(this);
    setNeedsDisplay();
}

void ColorWheelSlider::setValue(CGFloat value) {
    if (std::isnan(value)) return;
    value = std::clamp(value, 0.0, 1.0);
    if (value == value_) return;
    value_ = value;
    setNeedsDisplay();
}

CGFloat ColorWheelSlider::thumbRadius() const {
    const CGSize size = bounds().size;
    return std::max(0.0, std::min({14.0, size.height / 2, size.width / 4}));
}

CGFloat ColorWheelSlider::trackStartX() const { return thumbRadius(); }

CGFloat ColorWheelSlider::trackEndX() const { return bounds().size.width - thumbRadius(); }

void ColorWheelSlider::trackTouch(UITouch* touch) {
    const double length = trackEndX() - trackStartX();
    if (!(length > 0) || !std::isfinite(length)) return;
    const CGFloat before = value_;
    setValue((touch->locationInView(this).x - trackStartX()) / length);
    if (auto wheel = wheel_.lock()) applyToWheel(*wheel, value_);
    if (value_ != before) sendActionsForControlEvents(UIControlEventValueChanged);
}

bool ColorWheelSlider::beginTrackingWithTouch(UITouch* touch, UIEvent* event) {
    trackTouch(touch);
    return true;
}

bool ColorWheelSlider::continueTrackingWithTouch(UITouch* touch, UIEvent* event) {
    trackTouch(touch);
    return true;
}

void ColorWheelSlider::drawTrack(cairo_t* cr, CGRect track, const ColorWheelView* wheel) {
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_fill(cr);
}

void ColorWheelSlider::drawRect(CGRect rect) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    const CGSize size = bounds().size;
    if (!context || !UIDrawing::drawable(size)) return;
    cairo_t* cr = CGContextGetCairo(context);
    cairo_save(cr);
    const double start = trackStartX(), end = trackEndX(), middle = size.height / 2;
    const double trackHeight = size.height * 0.5;
    const CGRect track = CGRectMake(start, middle - trackHeight / 2, std::max(0.0, end - start), trackHeight);
    UIDrawing::addRoundedRect(cr, track, trackHeight / 2);
    cairo_save(cr);
    drawTrack(cr, track, wheel_.lock().get());
    cairo_restore(cr);
    cairo_new_path(cr);

    const double x = start + value_ * (end - start);
    cairo_arc(cr, x, middle, std::max(0.0, thumbRadius() - 1), 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
    cairo_stroke(cr);
    cairo_restore(cr);
}
