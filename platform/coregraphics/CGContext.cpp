#include "coregraphics/CGContext.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace {

using RGBA = std::array<double, 4>;

// Cairo keeps device coordinates as 24.8 fixed-point numbers, so points further
// out than this cannot be represented and come out as garbage.
constexpr double deviceLimit = 1 << 23;
// Nor can two points closer than one fixed-point step be told apart.
constexpr double deviceResolution = 1.0 / 256;
// Clip edges are kept within this distance of the origin: far beyond any image
// Cairo can make, and well within its fixed-point range.
constexpr double clipLimit = 1 << 22;

// A rectangle in device space, its edges in Cairo's fixed-point steps and
// rounded as Cairo rounds them. Empty when right <= left or bottom <= top.
struct DeviceBox {
    std::int64_t left, top, right, bottom;

    bool empty() const { return right <= left || bottom <= top; }
    DeviceBox intersection(const DeviceBox& other) const {
        return {std::max(left, other.left), std::max(top, other.top), std::min(right, other.right),
                std::min(bottom, other.bottom)};
    }
};

}  // namespace

// A graphics state as the context keeps it. The transform and any clip that is
// not a plain rectangle live in Cairo's own state. A rectangular clip made
// under a transform without rotation is kept here (`clip`, the intersection of
// all such clips not yet handed to Cairo) until a drawing needs Cairo to clip:
// one colour over the whole clip is filled as that one rectangle, far cheaper
// than a Cairo clip and with the same pixels.
struct CGGState {
    std::optional<RGBA> fill = RGBA{0, 0, 0, 1};  // null when the colour set last cannot be painted
    std::optional<DeviceBox> clip;
};

struct CGContext {
    cairo_t* cr = nullptr;
    long retainCount = 1;
    CGGState state;
    std::vector<CGGState> saved;
    // How many of the saved states, from the oldest, have a matching
    // cairo_save. A saved state gets one only when Cairo's state must change
    // while it is saved (a transform, a clip Cairo has to make), so a save and
    // restore around rectangular clips and fills costs Cairo nothing.
    std::size_t cairoSaves = 0;
    // Once someone holds the Cairo context (CGContextGetCairo), Cairo's state
    // is kept whole at every moment: the clip lives in Cairo and every save is
    // a cairo_save, as that code may draw with Cairo between any two calls.
    bool handedOut = false;
    // Rectangular clips are kept only where device space is Cairo's backend
    // space (a target without device offset or scale).
    bool keepsRectangularClips = false;
    // Cairo's source as the context was given it; the context's fills replace
    // it and put it back before anyone else draws with Cairo.
    cairo_pattern_t* givenSource = nullptr;
    bool sourceReplaced = false;
};

namespace {

bool finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// A device coordinate within the clip range as Cairo turns it into a
// fixed-point number: to the nearest 1/256, ties to even, by adding a number
// large enough that the sum's last bit is worth 1/256.
std::int64_t toFixed(double deviceCoordinate) {
    constexpr double magic = 1.5 * (1LL << (52 - 8));
    const double shifted = deviceCoordinate + magic;
    std::int64_t bits;
    std::memcpy(&bits, &shifted, sizeof bits);
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bits));
}

std::int64_t limitedToClipRange(std::int64_t fixed) {
    constexpr std::int64_t limit = static_cast<std::int64_t>(clipLimit) * 256;
    return std::clamp(fixed, -limit, limit);
}

// One side of a rectangle along one axis, from its device start and device
// extent, as Cairo's cairo_rectangle makes it: the far edge is the near edge
// plus the extent, each rounded on its own.
std::pair<std::int64_t, std::int64_t> fixedSpan(double start, double extent) {
    std::int64_t near, far;
    if (std::abs(start) <= clipLimit && std::abs(extent) <= clipLimit) {
        near = toFixed(start);
        far = near + toFixed(extent);
    } else {
        // Beyond any image: where exactly the edges lie changes no pixel.
        near = toFixed(std::clamp(start, -clipLimit, clipLimit));
        far = toFixed(std::clamp(start + extent, -clipLimit, clipLimit));
    }
    near = limitedToClipRange(near), far = limitedToClipRange(far);
    return {std::min(near, far), std::max(near, far)};
}

// The rectangle in device space, when the transform keeps rectangles upright
// and the context keeps rectangular clips; nothing when the rectangle is not
// finite or Cairo has to clip. The arithmetic is Cairo's own (cairo_rectangle:
// the corner by the transform, the sides by its linear part), term for term,
// so that the edges round as Cairo's would.
std::optional<DeviceBox> deviceBox(CGContextRef context, CGRect rect, const cairo_matrix_t& m) {
    if (!context->keepsRectangularClips || context->handedOut || m.xy != 0 || m.yx != 0) return std::nullopt;
    const double x = rect.origin.x, y = rect.origin.y, width = rect.size.width, height = rect.size.height;
    const double deviceX = (m.xx * x + m.xy * y) + m.x0, deviceY = (m.yx * x + m.yy * y) + m.y0;
    const double deviceWidth = m.xx * width + m.xy * 0.0, deviceHeight = m.yx * 0.0 + m.yy * height;
    if (!finite({deviceX, deviceY, deviceWidth, deviceHeight})) return std::nullopt;
    const auto [left, right] = fixedSpan(deviceX, deviceWidth);
    const auto [top, bottom] = fixedSpan(deviceY, deviceHeight);
    return DeviceBox{left, top, right, bottom};
}

// Adds the box as a path of one rectangle in the user space of the current
// transform `m`, so that Cairo's own rounding brings its corners exactly onto
// the box's. The transform keeps rectangles upright (the box was made under
// such a one, and the context offers no rotation).
void addBoxPath(cairo_t* cr, const DeviceBox& box, const cairo_matrix_t& m) {
    const double left = box.left / 256.0, top = box.top / 256.0;
    // An empty box stays empty: a negative size would turn it inside out.
    const double width = std::max<std::int64_t>(0, box.right - box.left) / 256.0;
    const double height = std::max<std::int64_t>(0, box.bottom - box.top) / 256.0;
    cairo_new_path(cr);
    cairo_rectangle(cr, (left - m.x0) / m.xx, (top - m.y0) / m.yy, width / m.xx, height / m.yy);
}

// Clips Cairo to the box, in the current user space.
void clipCairoTo(cairo_t* cr, const DeviceBox& box) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    addBoxPath(cr, box, m);
    cairo_clip(cr);
}

// Gives every saved state without a cairo_save its own, so that what changes
// in Cairo from now on is undone when the current state is restored. A saved
// state's kept clip goes into Cairo before its cairo_save, as Cairo then brings
// it back with that state.
void backSavedStatesWithCairo(CGContextRef context) {
    for (std::size_t i = context->cairoSaves; i < context->saved.size(); ++i) {
        CGGState& saved = context->saved[i];
        if (saved.clip) clipCairoTo(context->cr, *saved.clip);
        saved.clip.reset();
        cairo_save(context->cr);
    }
    context->cairoSaves = context->saved.size();
}

// Puts the current state's kept clip into Cairo, where the current state's
// restore takes it away again.
void handKeptClipToCairo(CGContextRef context) {
    if (!context->state.clip) return;
    backSavedStatesWithCairo(context);
    clipCairoTo(context->cr, *context->state.clip);
    context->state.clip.reset();
}

void putBackGivenSource(CGContextRef context) {
    if (!context->sourceReplaced) return;
    cairo_set_source(context->cr, context->givenSource);
    context->sourceReplaced = false;
}

enum class Within { path, clip };

// Paints `rgba` inside the current path or over the whole clip. Cairo's source
// is put back at once while someone else holds the Cairo context, otherwise
// only when someone takes it.
void paintColour(CGContextRef context, const RGBA& rgba, Within within) {
    cairo_t* cr = context->cr;
    cairo_pattern_t* source = context->handedOut ? cairo_pattern_reference(cairo_get_source(cr)) : nullptr;
    cairo_set_source_rgba(cr, rgba[0], rgba[1], rgba[2], rgba[3]);
    within == Within::path ? cairo_fill(cr) : cairo_paint(cr);
    if (source) {
        cairo_set_source(cr, source);
        cairo_pattern_destroy(source);
    } else {
        context->sourceReplaced = true;
    }
}

// The pixels the clip touches, in device space, as whole pixels: left, top,
// right, bottom. Where a rectangular clip is kept, its pixels, which hold
// those of the whole clip. Nothing when the extents are not finite.
std::optional<std::array<double, 4>> clipPixels(CGContextRef context) {
    if (const auto& box = context->state.clip) {
        if (box->empty()) return std::array<double, 4>{0, 0, 0, 0};
        // Whole pixels are multiples of 256 steps: shifting right by 8 divides
        // rounding down, the negated shift of the negation rounding up.
        return std::array<double, 4>{static_cast<double>(box->left >> 8), static_cast<double>(box->top >> 8),
                                     static_cast<double>(-(-box->right >> 8)),
                                     static_cast<double>(-(-box->bottom >> 8))};
    }
    cairo_t* cr = context->cr;
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    double left = INFINITY, top = INFINITY, right = -INFINITY, bottom = -INFINITY;
    for (auto [x, y] : {std::pair{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}}) {
        cairo_user_to_device(cr, &x, &y);
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    if (!finite({left, top, right, bottom})) return std::nullopt;
    return std::array<double, 4>{std::floor(left), std::floor(top), std::ceil(right), std::ceil(bottom)};
}

// The part of a rectangle inside Cairo's clip, in the current coordinates:
// never larger than the surface, whatever the rectangle. Nothing when the
// rectangle is not finite; an empty rectangle when it misses the clip.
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
    if (!usableMatrix(m)) return;
    backSavedStatesWithCairo(context);
    cairo_set_matrix(context->cr, &m);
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
bool paintsEveryPixelOfTheClip(CGContextRef context, double sx, double sy, double ex, double ey, bool before,
                               bool after) {
    const auto pixels = clipPixels(context);
    if (!pixels) return false;
    const double left = (*pixels)[0] + 0.5, top = (*pixels)[1] + 0.5;
    const double right = (*pixels)[2] - 0.5, bottom = (*pixels)[3] - 0.5;
    if (left > right || top > bottom) return true;  // no pixel at all

    // Positions along the axis are compared as dot products with it, in units
    // of its squared length (0 at the start, length2 at the end), so no
    // division is needed. Device coordinates are limited, so the squares
    // cannot overflow.
    const double ax = ex - sx, ay = ey - sy;
    const double length2 = ax * ax + ay * ay;
    const double step = deviceResolution * std::sqrt(length2);
    // The position is linear in x and y: the nearest and the farthest centres
    // lie at the corners the axis's direction picks.
    const double nearX = ax >= 0 ? left : right, farX = ax >= 0 ? right : left;
    const double nearY = ay >= 0 ? top : bottom, farY = ay >= 0 ? bottom : top;
    const double nearest = (nearX - sx) * ax + (nearY - sy) * ay;
    const double farthest = (farX - sx) * ax + (farY - sy) * ay;
    if (!finite({nearest, farthest, step})) return false;
    if (!before && nearest < step) return false;
    if (!after && farthest > length2 - step) return false;
    return true;
}

}  // namespace

CGContextRef CGCairoContextCreate(cairo_t* cr) {
    if (!cr || cairo_status(cr) != CAIRO_STATUS_SUCCESS) return nullptr;
    auto* context = new CGContext;
    context->cr = cairo_reference(cr);
    context->givenSource = cairo_pattern_reference(cairo_get_source(cr));
    double xOffset, yOffset, xScale, yScale;
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_surface_get_device_offset(target, &xOffset, &yOffset);
    cairo_surface_get_device_scale(target, &xScale, &yScale);
    context->keepsRectangularClips = xOffset == 0 && yOffset == 0 && xScale == 1 && yScale == 1;
    return context;
}

cairo_t* CGContextGetCairo(CGContextRef context) {
    if (!context) return nullptr;
    if (!context->handedOut) {
        // From now on Cairo's state is the context's, whole, at every moment.
        backSavedStatesWithCairo(context);
        handKeptClipToCairo(context);
        putBackGivenSource(context);
        context->handedOut = true;
    }
    return context->cr;
}

CGContextRef CGContextRetain(CGContextRef context) {
    if (context) ++context->retainCount;
    return context;
}

void CGContextRelease(CGContextRef context) {
    if (!context || --context->retainCount > 0) return;
    // Leave the Cairo context as the drawing left it at the outermost state,
    // for whoever else holds it.
    for (std::size_t i = 0; i < context->cairoSaves; ++i) cairo_restore(context->cr);
    const CGGState& outermost = context->saved.empty() ? context->state : context->saved.front();
    if (outermost.clip) clipCairoTo(context->cr, *outermost.clip);
    putBackGivenSource(context);
    cairo_pattern_destroy(context->givenSource);
    cairo_destroy(context->cr);
    delete context;
}

void CGContextSaveGState(CGContextRef context) {
    if (!context) return;
    context->saved.push_back(context->state);
    if (context->handedOut) backSavedStatesWithCairo(context);
}

void CGContextRestoreGState(CGContextRef context) {
    // Cairo stops drawing for good after an unmatched restore.
    if (!context || context->saved.empty()) return;
    if (context->saved.size() == context->cairoSaves) {
        cairo_restore(context->cr);
        --context->cairoSaves;
    }
    context->state = context->saved.back();
    context->saved.pop_back();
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
    rect = CGRectStandardize(rect);
    if (!finite({rect.origin.x, rect.origin.y, rect.origin.x + rect.size.width, rect.origin.y + rect.size.height}))
        return;
    cairo_matrix_t m;
    cairo_get_matrix(context->cr, &m);
    if (const std::optional<DeviceBox> box = deviceBox(context, rect, m)) {
        CGGState& state = context->state;
        state.clip = state.clip ? state.clip->intersection(*box) : *box;
        return;
    }
    const std::optional<CGRect> part = visiblePart(context, rect);
    if (!part) return;
    backSavedStatesWithCairo(context);
    // An empty part still clips: to nothing.
    cairo_new_path(context->cr);
    cairo_rectangle(context->cr, part->origin.x, part->origin.y, part->size.width, part->size.height);
    cairo_clip(context->cr);
}

CGRect CGContextGetClipBoundingBox(CGContextRef context) {
    if (!context) return CGRectZero;
    cairo_t* cr = context->cr;
    double x1, y1, x2, y2;
    cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
    if (const auto& box = context->state.clip) {
        // Cairo reports its clip's whole pixels; so does the kept rectangle.
        const auto pixels = clipPixels(context);
        double bx1 = (*pixels)[0], by1 = (*pixels)[1], bx2 = (*pixels)[2], by2 = (*pixels)[3];
        cairo_device_to_user(cr, &bx1, &by1);
        cairo_device_to_user(cr, &bx2, &by2);
        x1 = std::max(x1, std::min(bx1, bx2)), y1 = std::max(y1, std::min(by1, by2));
        x2 = std::min(x2, std::max(bx1, bx2)), y2 = std::min(y2, std::max(by1, by2));
        if (box->empty() || x2 <= x1 || y2 <= y1) {
            // Clipped to nothing, which Cairo reports as device space's origin.
            x1 = y1 = 0;
            cairo_device_to_user(cr, &x1, &y1);
            x2 = x1, y2 = y1;
        }
    }
    return CGRectMake(x1, y1, x2 - x1, y2 - y1);
}

void CGContextSetFillColorWithColor(CGContextRef context, CGColorRef color) {
    if (!context) return;
    RGBA rgba;
    context->state.fill = CGColorGetCairoRGBA(color, rgba.data()) ? std::optional(rgba) : std::nullopt;
}

void CGContextFillRect(CGContextRef context, CGRect rect) {
    if (!context || !context->state.fill) return;
    // Cairo rounds the edge pixels of a rectangle filled under a clip
    // differently from those of the rectangle's part inside the clip: a kept
    // clip goes to Cairo first, so fills keep their pixels.
    handKeptClipToCairo(context);
    const std::optional<CGRect> part = visiblePart(context, rect);
    if (!part || part->size.width <= 0 || part->size.height <= 0) return;
    cairo_t* cr = context->cr;
    cairo_new_path(cr);
    cairo_rectangle(cr, part->origin.x, part->origin.y, part->size.width, part->size.height);
    paintColour(context, *context->state.fill, Within::path);
}

void CGContextDrawLinearGradient(CGContextRef context, CGGradientRef gradient, CGPoint start, CGPoint end,
                                 CGGradientDrawingOptions options) {
    if (!context || !gradient || !finite({start.x, start.y, end.x, end.y})) return;
    cairo_t* cr = context->cr;

    // The axis in device space, as cairo_user_to_device would give it.
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double dsx = start.x, dsy = start.y, dex = end.x, dey = end.y;
    cairo_matrix_transform_point(&m, &dsx, &dsy);
    cairo_matrix_transform_point(&m, &dex, &dey);
    if (!finite({dsx, dsy, dex, dey}) ||
        std::max({std::abs(dsx), std::abs(dsy), std::abs(dex), std::abs(dey)}) > deviceLimit)
        return;
    // An axis without a length has no direction to vary along. Device
    // coordinates are limited, so the squares cannot overflow.
    if ((dex - dsx) * (dex - dsx) + (dey - dsy) * (dey - dsy) < deviceResolution * deviceResolution) return;

    const double ax = end.x - start.x, ay = end.y - start.y;
    const double length2 = ax * ax + ay * ay;
    if (!(length2 > 0) || !std::isfinite(length2)) return;

    const std::optional<DeviceBox>& keptClip = context->state.clip;
    if (keptClip && keptClip->empty()) return;
    const bool before = options & kCGGradientDrawsBeforeStartLocation;
    const bool after = options & kCGGradientDrawsAfterEndLocation;
    const bool coversClip = paintsEveryPixelOfTheClip(context, dsx, dsy, dex, dey, before, after);
    double solid[4];
    if (coversClip && CGGradientGetSolidCairoRGBA(gradient, solid)) {
        // One colour wherever the gradient paints, and it paints every pixel
        // the clip touches: a solid fill gives the same pixels, many times
        // faster.
        const RGBA colour{solid[0], solid[1], solid[2], solid[3]};
        if (keptClip) {
            addBoxPath(cr, *keptClip, m);
            paintColour(context, colour, Within::path);
        } else {
            paintColour(context, colour, Within::clip);
        }
        return;
    }

    cairo_pattern_t* pattern = CGGradientCreateCairoPattern(gradient, start, end);
    if (!pattern) return;
    cairo_save(cr);
    if (keptClip) clipCairoTo(cr, *keptClip);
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
    if (finite({tmin, tmax, smin, smax})) {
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
    }
    cairo_restore(cr);
    cairo_pattern_destroy(pattern);
}
