/*
 * Paints the opacity track in three layers: white, grey checks, then the wheel's colour fading in
 * from left to right, so the checks show through where the opacity is low. Without a wheel the
 * colour is black.
 */
#include "colorpicker/ColorWheelOpacitySlider.h"

#include <cmath>

#include "uikit/UIColor.h"

OBJC_IMPLEMENTATION(ColorWheelOpacitySlider, ColorWheelSlider)

void ColorWheelOpacitySlider::fillTrack(cairo_t* cr, CGRect track, const ColorWheelView* wheel) {
    // The path becomes the clip, so each later paint stays inside the rounded track.
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    // Checks half the track's height a side; at most a few hundred of them.
    const double check = std::max(track.size.height / 2, track.size.width / 400);
    // A 200 x 10 track gives checks of 5, in 40 columns; an empty track gives 0 and must not reach
    // the division.
    if (check > 0 && std::isfinite(check)) {
        cairo_set_source_rgb(cr, 0.8, 0.8, 0.8);
        const int columns = static_cast<int>(std::ceil(track.size.width / check));
        for (int column = 0; column < columns; ++column)
            for (int row = 0; row < 2; ++row)
                if ((column + row) % 2)
                    cairo_rectangle(cr, track.origin.x + column * check, track.origin.y + row * check, check, check);
        cairo_fill(cr);
    }
    CGFloat r = 0, g = 0, b = 0;
    if (wheel)
        UIColor::colorWithHue(wheel->hue(), wheel->saturation(), wheel->brightness(), 1)->getRed(&r, &g, &b, nullptr);
    cairo_pattern_t* gradient =
        cairo_pattern_create_linear(track.origin.x, 0, track.origin.x + track.size.width, 0);
    cairo_pattern_add_color_stop_rgba(gradient, 0, r, g, b, 0);
    cairo_pattern_add_color_stop_rgba(gradient, 1, r, g, b, 1);
    cairo_set_source(cr, gradient);
    cairo_paint(cr);
    cairo_pattern_destroy(gradient);
}
