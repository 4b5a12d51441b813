#include "coregraphics/CGContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <vector>

namespace {

using RGBA = std::array<double, 4>;

// Cairo keeps device coordinates as 24.8 fixed-point numbers, so points further
// out than this cannot be represented and come out as garbage.
constexpr double deviceLimit = 1 << 23;
// Nor can two points closer than one fixed-point step be told apart.
constexpr double deviceResolution = 1.0 / 256;

}  // namespace

struct CGContext {
    cairo_t* cr;
    long retainCount = 1;
    // Cairo keeps the clip and the transform in its own saved states; the fill
    // colour is ours (null when the colour set last cannot be painted).
    std::optional<RGBA> fill = RGBA{0, 0, 0, 1};
    std::vector<std::optional<RGBA>> savedFills;
};

namespace {

bool finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// The part of a rectangle inside the clip, in the current coordinates: never
// larger than the surface, whatever the rectangle. Nothing when the rectangle
// is not finite; an empty rectangle when it misses the clip.
std::optional<CGRect> visiblePart(CGContextRef context, CGRect rect) {
    rect = CGRectStandardize(rect);
    const double x1 = rect.origin.x, y1 = rect.origin.y;
    const double x2 = x1 + rect.size.width, y2 = y1 + rect.size.height;
    if (!finite({x1, y1, x2, y2})) return std::nullopt;
    double cx1, cy1, cx2, cy2;
    cairo_clip_extents(context->cr, &cx1, &cy1, &cx2, &cy2);
    const double left = std::max(x1, cx1), top = std::max(y1, cy1);
    const double right = std::min(x2, cx2), bottom = std::min(y2, cy2);
    return CGRectMake(left, top, std::max(0.0, right - left), std::max(0.0, bottom - top));
}

// Cairo needs the matrix and its inverse finite with a finite determinant that
// is not 0; its own inversion does not check all of that for a pure scale.
bool invertible(const cairo_matrix_t& m) {
    const double determinant = m.xx * m.yy - m.yx * m.xy;
    return finite({m.xx, m.yx, m.xy, m.yy, m.x0, m.y0, determinant}) && determinant != 0;
}

bool usableMatrix(const cairo_matrix_t& m) {
    cairo_matrix_t inverse = m;
    return invertible(m) && std::abs(m.x0) <= deviceLimit && std::abs(m.y0) <= deviceLimit &&
           cairo_matrix_invert(&inverse) == CAIRO_STATUS_SUCCESS && invertible(inverse);
}

// Sets the transform only when Cairo can go on drawing with it: Cairo stops
// drawing for good once given a matrix it cannot invert.
void setMatrixIfUsable(CGContextRef context, const cairo_matrix_t& m) {
    if (usableMatrix(m)) cairo_set_matrix(context->cr, &m);
}

// The region of the clip between the perpendiculars through the axis at `lo`
// and `hi` (fractions of the axis), as a path.
void addBand(cairo_t* cr, CGPoint start, double ax, double ay, double lo, double hi, double smin, double smax) {
    auto point = [&](double t, double s) {
        cairo_line_to(cr, start.x + ax * t - ay * s, start.y + ay * t + ax * s);
    };
    cairo_new_path(cr);
    point(lo, smin);
    point(hi, smin);
    point(hi, smax);
    point(lo, smax);
    cairo_close_path(cr);
}

// Whether a gradient along the device axis from (sx, sy) to (ex, ey) paints
// every pixel that the clip touches. Cairo samples a gradient at pixel centres
// and leaves a centre beyond an end that is not carried on unpainted; the axis
// position of the centres is linear, so the corner pixels of the clip's extents
// decide. A centre within a fixed-point step of an end counts as beyond it.
bool paintsEveryPixelOfTheClip(cairo_t* cr, double sx, double sy, double ex, double ey, bool before, bool after) {
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (auto [x, y] : {std::pair{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}) {
        cairo_user_to_device(cr, &x, &y);
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    if (!finite({left, top, right, bottom})) return false;
    left = std::floor(left) + 0.5, right = std::ceil(right) - 0.5;
    top = std::floor(top) + 0.5, bottom = std::ceil(bottom) - 0.5;
    if (left > right || top > bottom) return true;  // no pixel at all

    const double ax = ex - sx, ay = ey - sy;
    const double length = std::hypot(ax, ay);
    const double margin = deviceResolution / length;
    for (auto [x, y] : {std::pair{left, top}, {right, top}, {right, bottom}, {left, bottom}}) {
        const double t = ((x - sx) * ax + (y - sy) * ay) / (length * length);
        if ((!before && t < margin) || (!after && t > 1 - margin) || !std::isfinite(t)) return false;
    }
    return true;
}

}  // namespace

CGContextRef CGCairoContextCreate(cairo_t* cr) {
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return nullptr;
    return new CGContext{cairo_reference(cr), 1, RGBA{0, 0, 0, 1}, {}};
}

cairo_t* CGContextGetCairo(CGContextRef context) { return context ? context->cr : nullptr; }

CGContextRef CGContextRetain(CGContextRef context) {
    if (context) ++context->retainCount;
    return context;
}

void CGContextRelease(CGContextRef context) {
    if (!context || --context->retainCount > 0) return;
    // Leave the Cairo context as it was given, for whoever else holds it.
    for (std::size_t i = 0; i < context->savedFills.size(); ++i) cairo_restore(context->cr);
    cairo_destroy(context->cr);
    delete context;
}

void CGContextSaveGState(CGContextRef context) {
    if (!context) return;
    cairo_save(context->cr);
    context->savedFills.push_back(context->fill);
}

void CGContextRestoreGState(CGContextRef context) {
    // Cairo stops drawing for good after an unmatched restore.
    if (!context || context->savedFills.empty()) return;
    cairo_restore(context->cr);
    context->fill = context->savedFills.back();
    context->savedFills.pop_back();
}

void CGContextScaleCTM(CGContextRef context, CGFloat sx, CGFloat sy) {
    if (!context || !finite({sx, sy})) return;
    cairo_matrix_t m, scale;
    cairo_get_matrix(context->cr, &m);
    cairo_matrix_init_scale(&scale, sx, sy);
    cairo_matrix_multiply(&m, &scale, &m);
    setMatrixIfUsable(context, m);
}

void CGContextTranslateCTM(CGContextRef context, CGFloat tx, CGFloat ty) {
    if (!context || !finite({tx, ty})) return;
    cairo_matrix_t m, translation;
    cairo_get_matrix(context->cr, &m);
    cairo_matrix_init_translate(&translation, tx, ty);
    cairo_matrix_multiply(&m, &translation, &m);
    setMatrixIfUsable(context, m);
}

void CGContextClipToRect(CGContextRef context, CGRect rect) {
    if (!context) return;
    const std::optional<CGRect> part = visiblePart(context, rect);
    if (!part) return;
    // An empty part still clips: to nothing.
    cairo_new_path(context->cr);
    cairo_rectangle(context->cr, part->origin.x, part->origin.y, part->size.width, part->size.height);
    cairo_clip(context->cr);
}

CGRect CGContextGetClipBoundingBox(CGContextRef context) {
    if (!context) return CGRectZero;
    double x1, y1, x2, y2;
    cairo_clip_extents(context->cr, &x1, &y1, &x2, &y2);
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

void CGContextSetFillColorWithColor(CGContextRef context, CGColorRef color) {
    if (!context) return;
    RGBA rgba;
    context->fill = CGColorGetCairoRGBA(color, rgba.data()) ? std::optional(rgba) : std::nullopt;
}

void CGContextFillRect(CGContextRef context, CGRect rect) {
    if (!context || !context->fill) return;
    const std::optional<CGRect> part = visiblePart(context, rect);
    if (!part || part->size.width <= 0 || part->size.height <= 0) return;
    cairo_t* cr = context->cr;
    cairo_save(cr);
    const auto& [r, g, b, a] = *context->fill;
    cairo_set_source_rgba(cr, r, g, b, a);
    cairo_new_path(cr);
    cairo_rectangle(cr, part->origin.x, part->origin.y, part->size.width, part->size.height);
    cairo_fill(cr);
    cairo_restore(cr);
}

void CGContextDrawLinearGradient(CGContextRef context, CGGradientRef gradient, CGPoint start, CGPoint end,
                                 CGGradientDrawingOptions options) {
    if (!context || !gradient || !finite({start.x, start.y, end.x, end.y})) return;
    cairo_t* cr = context->cr;

    double dsx = start.x, dsy = start.y, dex = end.x, dey = end.y;
    cairo_user_to_device(cr, &dsx, &dsy);
    cairo_user_to_device(cr, &dex, &dey);
    if (!finite({dsx, dsy, dex, dey}) ||
        std::max({std::abs(dsx), std::abs(dsy), std::abs(dex), std::abs(dey)}) > deviceLimit)
        return;
    // An axis without a length has no direction to vary along.
    if (std::hypot(dex - dsx, dey - dsy) < deviceResolution) return;

    const double ax = end.x - start.x, ay = end.y - start.y;
    const double length2 = ax * ax + ay * ay;
    if (!(length2 > 0) || !std::isfinite(length2)) return;

    const bool before = options & kCGGradientDrawsBeforeStartLocation;
    const bool after = options & kCGGradientDrawsAfterEndLocation;
    const bool coversClip = paintsEveryPixelOfTheClip(cr, dsx, dsy, dex, dey, before, after);
    double solid[4];
    if (coversClip && CGGradientGetSolidCairoRGBA(gradient, solid)) {
        // One colour wherever the gradient paints, and it paints every pixel
        // the clip touches: a solid fill gives the same pixels, many times
        // faster. Cairo's source is put back as it was.
        cairo_pattern_t* source = cairo_pattern_reference(cairo_get_source(cr));
        cairo_set_source_rgba(cr, solid[0], solid[1], solid[2], solid[3]);
        cairo_paint(cr);
        cairo_set_source(cr, source);
        cairo_pattern_destroy(source);
        return;
    }

    // Where the clip lies along the axis (t, 0 at start, 1 at end) and across it
    // (s, in the same units).
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    double tmin = INFINITY, tmax = -INFINITY, smin = INFINITY, smax = -INFINITY;
    for (auto [x, y] : {std::pair{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}) {
        const double t = ((x - start.x) * ax + (y - start.y) * ay) / length2;
        const double s = ((y - start.y) * ax - (x - start.x) * ay) / length2;
        tmin = std::min(tmin, t), tmax = std::max(tmax, t);
        smin = std::min(smin, s), smax = std::max(smax, s);
    }
    if (!finite({tmin, tmax, smin, smax})) return;

    cairo_pattern_t* pattern = CGGradientCreateCairoPattern(gradient, start, end);
    if (!pattern) return;
    cairo_save(cr);
    if ((coversClip && CGGradientVariesInColor(gradient)) || (before && after)) {
        // Where no pixel of the clip lies beyond an end that stops, carrying
        // the ends on changes no pixel of a gradient that varies, and Cairo
        // paints it faster.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    } else if (before || after) {
        // Cairo extends both ends or neither: extend both and cut the unwanted
        // end off along the perpendicular through its end point.
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        const double lo = before ? std::min(tmin, 0.0) : 0.0;
        const double hi = after ? std::max(tmax, 1.0) : 1.0;
        addBand(cr, start, ax, ay, lo, hi, smin, smax);
        cairo_clip(cr);
    }
    cairo_set_source(cr, pattern);
    cairo_paint(cr);
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
}
