/*
 * Fills the slider's track with a gradient from black to the wheel's hue and saturation at full
 * brightness, or to white without a wheel.
 */
#include "colorpicker/ColorWheelBrightnessSlider.h"

#include "uikit/UIColor.h"

OBJC_IMPLEMENTATION(ColorWheelBrightnessSlider, ColorWheelSlider)

void ColorWheelBrightnessSlider::fillTrack(cairo_t* cr, CGRect track, const ColorWheelView* wheel) {
    CGFloat r = 1, g = 1, b = 1;
    if (wheel) UIColor::colorWithHue(wheel->hue(), wheel->saturation(), 1, 1)->getRed(&r, &g, &b, nullptr);
    cairo_pattern_t* gradient =
        cairo_pattern_create_linear(track.origin.x, 0, track.origin.x + track.size.width, 0);
    // RGB grows linearly with brightness, so the middle shows the colour at 0.5.
    cairo_pattern_add_color_stop_rgb(gradient, 0, 0, 0, 0);
    cairo_pattern_add_color_stop_rgb(gradient, 1, r, g, b);
    cairo_set_source(cr, gradient);
    cairo_fill(cr);
    cairo_pattern_destroy(gradient);
}
