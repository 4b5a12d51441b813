/*
 * Keeps a selection of hue, saturation, brightness and opacity, and draws it as a hue and
 * saturation disc with a ring marker. Touches go through trackTouch to setHue and then send a
 * value-changed event. The setters store their limited values and call changed(), which marks what
 * must be redrawn here and in the dependent views. Drawing and hit testing share
 * hueAndSaturationAtPoint, so the colour under a finger is the one picked.
 */
#include "colorpicker/ColorWheelView.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>

#include "objc/ProgrammerError.h"
#include "uikit/UIDrawing.h"
#include "uikit/UIGraphics.h"
#include "uikit/UITouch.h"

OBJC_IMPLEMENTATION(ColorWheelView, UIControl)

namespace {

// The wheel is computed pixel by pixel at most this many pixels a side, and
// scaled up beyond that.
constexpr int maximumWheelPixels = 2048;

// The comparison is exact, so 100 x 100.5 is reported.
void requireSquare(CGRect frame) {
    if (frame.size.width == frame.size.height) return;
    char what[96];
    std::snprintf(what, sizeof what, "the frame must be square, not %g x %g", frame.size.width, frame.size.height);
    programmerError("ColorWheelView", what, "give the wheel a frame of equal width and height");
}

struct RGB {
    double r, g, b;
};

// Hue 0…1 (wrapping), saturation and brightness 0…1.
RGB hsbToRGB(double hue, double saturation, double brightness) {
    // Hue 0.25 at full saturation and brightness gives sector 1.5, so i is 1, f is 0.5 and the
    // result is {0.5, 1, 0}. The remainder covers a tiny negative hue, whose wrapped value can
    // round up to 1 and must count as sector 0.
    const double sector = (hue - std::floor(hue)) * 6.0;
    const int i = static_cast<int>(sector) % 6;
    const double f = sector - std::floor(sector);
    const double v = brightness, p = v * (1 - saturation), q = v * (1 - saturation * f),
                 t = v * (1 - saturation * (1 - f));
    switch (i) {
    case 0: return {v, t, p};
    case 1: return {q, v, p};
    case 2: return {p, v, t};
    case 3: return {p, q, v};
    case 4: return {t, p, v};
    default: return {v, p, q};
    }
}

// Infinities go to the nearer end, but NaN passes through, so the setters for single properties
// refuse it beforehand.
CGFloat limited(CGFloat value) { return std::clamp<CGFloat>(value, 0, 1); }

}  // namespace

UIView* ColorWheelView::initWithFrame(CGRect frame) {
    requireSquare(frame);
    return UIControl::initWithFrame(frame);
}

void ColorWheelView::setFrame(CGRect frame) {
    requireSquare(frame);
    UIControl::setFrame(frame);
}

std::shared_ptr<UIColor> ColorWheelView::color() const {
    // The colour object last set is handed back itself until another setter runs, rather than one
    // rebuilt from the four values.
    if (givenColor_) return givenColor_;
    return UIColor::colorWithHue(hue_, saturation_, brightness_, opacity_);
}

void ColorWheelView::setColor(std::shared_ptr<UIColor> color) {
    CGFloat r, g, bl, h, s, b, a;
    if (!color || !color->getRed(&r, &g, &bl, &a) || !color->getHue(&h, &s, &b, nullptr)) return;
    if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(bl) || !std::isfinite(a)) return;
    const Selection before = selection();
    hue_ = h - std::floor(h);
    saturation_ = limited(s);
    brightness_ = limited(b);
    opacity_ = limited(a);
    changed(before);
    // Stored last, because changed() clears givenColor_.
    givenColor_ = std::move(color);
}

void ColorWheelView::setHue(CGFloat hue, CGFloat saturation) {
    // An infinite hue has no fractional part to wrap to, while an infinite saturation can still be
    // limited. A hue of 1.25 becomes 0.25, and -0.25 becomes 0.75.
    if (!std::isfinite(hue) || std::isnan(saturation)) return;
    const Selection before = selection();
    hue_ = hue - std::floor(hue);
    saturation_ = limited(saturation);
    changed(before);
}

void ColorWheelView::setBrightness(CGFloat brightness) {
    if (std::isnan(brightness)) return;
    const Selection before = selection();
    brightness_ = limited(brightness);
    changed(before);
}

void ColorWheelView::setOpacity(CGFloat opacity) {
    if (std::isnan(opacity)) return;
    const Selection before = selection();
    opacity_ = limited(opacity);
    changed(before);
}

// Call this after storing the new values, with the selection taken before them; the comparison
// below relies on that order.
void ColorWheelView::changed(const Selection& before) {
    givenColor_.reset();
    // The wheel shows the brightness in every pixel, hue and saturation only in
    // the marker, and the opacity nowhere.
    if (brightness_ != before.brightness) {
        setNeedsDisplay();
    } else if (hue_ != before.hue || saturation_ != before.saturation) {
        // Both places are needed: the old one to erase the marker, the new one to draw it.
        setNeedsDisplayInRect(markerRect(before.hue, before.saturation));
        setNeedsDisplayInRect(markerRect(hue_, saturation_));
    }
    // Views that have gone are dropped here, so they need not unregister.
    std::erase_if(dependents_, [](const auto& view) { return view.expired(); });
    for (const auto& view : dependents_)
        if (auto shown = view.lock()) shown->setNeedsDisplay();
}

CGRect ColorWheelView::markerRect(CGFloat hue, CGFloat saturation) const {
    // The marker's rings reach markerRadius() from its centre; one point more
    // holds their smoothed edges.
    const CGPoint at = pointForHue(hue, saturation);
    const CGFloat reach = markerRadius() + 1;
    return CGRectMake(at.x - reach, at.y - reach, 2 * reach, 2 * reach);
}

void ColorWheelView::addDependentView(UIView* view) {
    // Only a weak reference is kept, so the wheel does not keep the view alive. Null, or a view
    // without a shared owner, is ignored.
    if (auto held = view ? std::static_pointer_cast<UIView>(view->weak_from_this().lock()) : nullptr)
        dependents_.push_back(held);
}

CGPoint ColorWheelView::wheelCenter() const {
    const CGSize size = bounds().size;
    return CGPointMake(size.width / 2, size.height / 2);
}

// A 200 point wheel gets a marker radius of 8, and so a wheel radius of 92. That margin keeps the
// marker within the bounds even at full saturation.
CGFloat ColorWheelView::markerRadius() const { return std::clamp(bounds().size.width * 0.04, 3.0, 12.0); }

CGFloat ColorWheelView::wheelRadius() const { return std::max<CGFloat>(0, bounds().size.width / 2 - markerRadius()); }

CGPoint ColorWheelView::pointForHue(CGFloat hue, CGFloat saturation) const {
    const CGPoint c = wheelCenter();
    // Hue 0 lies to the right and 0.25 at the top; the sine is subtracted because the view's y
    // grows downwards.
    const double angle = hue * 2 * M_PI, distance = limited(saturation) * wheelRadius();
    return CGPointMake(c.x + distance * std::cos(angle), c.y - distance * std::sin(angle));
}

void ColorWheelView::hueAndSaturationAtPoint(CGPoint point, CGFloat* hue, CGFloat* saturation) const {
    const CGPoint c = wheelCenter();
    const double dx = point.x - c.x, dy = c.y - point.y;  // y up, as angles count
    const double radius = wheelRadius();
    // atan2 gives a half turn either way, so negative angles are moved up by one turn: straight
    // below the centre is -0.25, which becomes 0.75. Points outside the circle keep their hue and
    // get saturation 1.
    double h = std::atan2(dy, dx) / (2 * M_PI);
    if (h < 0) h += 1;
    if (hue) *hue = std::isfinite(h) ? h : 0;
    if (saturation) *saturation = radius > 0 ? std::min(1.0, std::hypot(dx, dy) / radius) : 0;
}

void ColorWheelView::trackTouch(UITouch* touch) {
    CGFloat h, s;
    hueAndSaturationAtPoint(touch->locationInView(this), &h, &s);
    // A touch that changes nothing sends no event and keeps the given colour, which setHue would
    // clear.
    if (std::isnan(s) || (h == hue_ && s == saturation_)) return;
    setHue(h, s);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

bool ColorWheelView::beginTrackingWithTouch(UITouch* touch, UIEvent* event) {
    trackTouch(touch);
    return true;
}

bool ColorWheelView::continueTrackingWithTouch(UITouch* touch, UIEvent* event) {
    trackTouch(touch);
    return true;
}

void ColorWheelView::drawRect(CGRect rect) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    const CGSize size = bounds().size;
    const double radius = wheelRadius();
    // The radius is 0 for a view up to 6 points wide, where the marker's margin takes all the
    // room.
    if (!context || !UIDrawing::drawable(size) || !(radius > 0)) return;
    cairo_t* cr = CGContextGetCairo(context);
    cairo_save(cr);

    // The wheel, pixel by pixel at the context's resolution (capped), clipped
    // to its circle, which Cairo smooths.
    double pixelsPerPoint = 1, unused = 0;
    // Transforms a length of one point in place, so a context scaled by two gives 2.
    cairo_user_to_device_distance(cr, &pixelsPerPoint, &unused);
    pixelsPerPoint = std::abs(pixelsPerPoint);
    // 200 points at scale 2 make 400 pixels of 0.5 points each; 2000 points would need 4000 and
    // are capped.
    const int side = static_cast<int>(std::clamp(std::ceil(size.width * pixelsPerPoint), 1.0, double(maximumWheelPixels)));
    const double pointsPerPixel = size.width / side;
    // Where the wheel's pixels are the context's, only those under `rect` (the
    // part of the view being drawn) are computed, with two more all round:
    // Cairo smooths the circle's edge a little differently where the wheel's
    // image ends. A wheel scaled to the context is computed whole, as its
    // smoothing would differ at the part's edges.
    int left = 0, top = 0, width = side, height = side;
    // Equal only when the cap did not apply and the size is a whole number of pixels. With
    // half-point pixels, a rect from x 50 to 60 covers pixels 100 to 120, widened to 98 to 122.
    if (side == size.width * pixelsPerPoint) {
        auto first = [&](double points) {
            return std::clamp(std::floor(points / pointsPerPixel) - 2, 0.0, double(side));
        };
        auto end = [&](double points) { return std::clamp(std::ceil(points / pointsPerPixel) + 2, 0.0, double(side)); };
        left = static_cast<int>(first(rect.origin.x));
        top = static_cast<int>(first(rect.origin.y));
        width = static_cast<int>(end(rect.origin.x + rect.size.width)) - left;
        height = static_cast<int>(end(rect.origin.y + rect.size.height)) - top;
    }
    // When no wheel pixels fall under the rect there is no image, and only the marker is drawn.
    cairo_surface_t* wheel =
        width > 0 && height > 0 ? cairo_image_surface_create(CAIRO_FORMAT_RGB24, width, height) : nullptr;
    if (wheel && cairo_surface_status(wheel) == CAIRO_STATUS_SUCCESS) {
        unsigned char* data = cairo_image_surface_get_data(wheel);
        const int stride = cairo_image_surface_get_stride(wheel);
        for (int y = 0; y < height; ++y) {
            // Rows are found by the stride, which Cairo may make longer than the width.
            auto* row = reinterpret_cast<std::uint32_t*>(data + y * stride);
            for (int x = 0; x < width; ++x) {
                CGFloat h, s;
                // The half pixel samples each pixel at its centre; left and top turn image
                // positions back into positions on the whole wheel.
                hueAndSaturationAtPoint(
                    CGPointMake((left + x + 0.5) * pointsPerPixel, (top + y + 0.5) * pointsPerPixel), &h, &s);
                const RGB c = hsbToRGB(h, s, brightness_);
                auto byte = [](double v) { return static_cast<std::uint32_t>(std::lround(limited(v) * 255)); };
                row[x] = 0xff000000u | byte(c.r) << 16 | byte(c.g) << 8 | byte(c.b);
            }
        }
        // Cairo must be told that the pixels were written directly, not through its own drawing.
        cairo_surface_mark_dirty(wheel);
        const CGPoint c = wheelCenter();
        cairo_save(cr);
        cairo_arc(cr, c.x, c.y, radius, 0, 2 * M_PI);
        cairo_clip(cr);
        // Scaling comes after the clip, whose circle is in points; from here one unit is one wheel
        // pixel, as left and top are.
        cairo_scale(cr, pointsPerPixel, pointsPerPixel);
        cairo_set_source_surface(cr, wheel, left, top);
        cairo_paint(cr);
        cairo_restore(cr);
    }
    // A surface that failed to be created is still an object to release.
    if (wheel) cairo_surface_destroy(wheel);

    // The marker: a ring around the colour, readable on light and dark hues.
    const CGPoint at = pointForHue(hue_, saturation_);
    const double marker = markerRadius();
    const RGB c = hsbToRGB(hue_, saturation_, brightness_);
    // This white ring is 2 wide and reaches from marker - 2 to marker. The dark one below covers
    // its outer half, so the two together stay within markerRadius().
    cairo_arc(cr, at.x, at.y, marker - 1, 0, 2 * M_PI);
    cairo_set_source_rgb(cr, c.r, c.g, c.b);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, 2);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_stroke(cr);
    cairo_arc(cr, at.x, at.y, marker - 0.5, 0, 2 * M_PI);
    cairo_set_line_width(cr, 1);
    cairo_set_source_rgba(cr, 0, 0, 0, 0.5);
    cairo_stroke(cr);
    cairo_restore(cr);
}
