/*
 * Ties a slider to a colour wheel both ways: tracking passes the value to the wheel through
 * applyToWheel, and the wheel redraws the slider as its dependent. The wheel is held weakly, so it
 * is locked at each use.
 */
#include "colorpicker/ColorWheelSlider.h"

#include <algorithm>

#include "uikit/UIDrawing.h"

OBJC_IMPLEMENTATION(ColorWheelSlider, UISlider)

void ColorWheelSlider::attachToColorWheel(ColorWheelView* wheel) {
    // Passing null detaches the slider and leaves its value as it was.
    wheel_ = wheel ? std::static_pointer_cast<ColorWheelView>(wheel->weak_from_this().lock()) : nullptr;
    if (!wheel) return;
    setValue(static_cast<float>(valueOfWheel(*wheel)));
    wheel->addDependentView(this);
    setNeedsDisplay();
}

void ColorWheelSlider::valueTracked() {
    if (auto wheel = wheel_.lock()) applyToWheel(*wheel, value());
}

void ColorWheelSlider::fillTrack(cairo_t* cr, CGRect track, const ColorWheelView* wheel) {
    cairo_set_source_rgb(cr, 0.85, 0.85, 0.85);
    cairo_fill(cr);
}

void ColorWheelSlider::drawTrack(cairo_t* cr, CGRect track, CGFloat thumbX) {
    const double radius = track.size.height / 2;
    UIDrawing::addRoundedRect(cr, track, radius);
    // The restore drops the clip and source fillTrack may set, which would otherwise affect the
    // outline.
    cairo_save(cr);
    fillTrack(cr, track, wheel_.lock().get());
    cairo_restore(cr);
    // The outline, inside the track's edge.
    cairo_new_path(cr);
    // A stroke is centred on its path, so moving it in by half its width keeps it within the
    // track.
    const double line = 1;
    UIDrawing::addRoundedRect(cr,
                              CGRectMake(track.origin.x + line / 2, track.origin.y + line / 2,
                                         std::max(0.0, track.size.width - line), std::max(0.0, track.size.height - line)),
                              radius - line / 2);
    cairo_set_line_width(cr, line);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.25);
    cairo_stroke(cr);
}
