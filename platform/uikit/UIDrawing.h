#pragma once
// Small Cairo helpers that the views' drawRect: share. Drawing goes through the
// current context's Cairo context (CGContextGetCairo), in points.

#include <cairo.h>

#include <algorithm>
#include <cmath>

#include "coregraphics/CGGeometry.h"
#include "uikit/UIColor.h"

namespace UIDrawing {

// Adds a closed rounded rectangle to the path; the radius is limited to half
// the shorter side.
inline void addRoundedRect(cairo_t* cr, CGRect rect, double radius) {
    const double x = rect.origin.x, y = rect.origin.y, w = rect.size.width, h = rect.size.height;
    const double r = std::max(0.0, std::min({radius, w / 2, h / 2}));
    cairo_new_sub_path(cr);
    cairo_arc(cr, x + w - r, y + r, r, -M_PI / 2, 0);
    cairo_arc(cr, x + w - r, y + h - r, r, 0, M_PI / 2);
    cairo_arc(cr, x + r, y + h - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, x + r, y + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

// Makes the colour Cairo's source; a colour that cannot be painted leaves the
// source transparent.
inline void setColor(cairo_t* cr, const UIColor* color) {
    double rgba[4] = {0, 0, 0, 0};
    if (color && CGColorGetCairoRGBA(color->CGColor(), rgba))
        cairo_set_source_rgba(cr, rgba[0], rgba[1], rgba[2], rgba[3]);
    else
        cairo_set_source_rgba(cr, 0, 0, 0, 0);
}

// How many device pixels one point spans in the context (its scale).
inline double pixelsPerPoint(cairo_t* cr) {
    double x = 1, y = 0;
    cairo_user_to_device_distance(cr, &x, &y);
    return std::hypot(x, y);
}

// The length in points, rounded to whole device pixels at that scale.
inline double toWholePixels(double points, double scale) {
    return scale > 0 && std::isfinite(scale) ? std::round(points * scale) / scale : points;
}

// Whether a size can be drawn at all: finite and above zero both ways.
inline bool drawable(CGSize size) {
    return std::isfinite(size.width) && std::isfinite(size.height) && size.width > 0 && size.height > 0;
}

}  // namespace UIDrawing
