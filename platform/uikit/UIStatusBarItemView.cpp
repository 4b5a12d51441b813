/*
 * Paints one status bar item with cairo and Pango, picking a drawing helper by the kind set in
 * initWithKind. The setters store the time, charge and charging flag and ask for a redraw only
 * when something differs, so drawRect works from stored state alone. It makes white the source
 * colour inside a saved graphics state, and the helpers draw with that white until they set a
 * colour themselves. Most measures are fractions of the item's height, so an item scales with its
 * frame.
 */
#include "uikit/UIStatusBarItemView.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "uikit/UIDrawing.h"
#include "uikit/UIGraphics.h"

OBJC_IMPLEMENTATION(UIStatusBarItemView, UIView)

namespace {

void drawTime(cairo_t* cr, CGSize size, const std::string& shownTime) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    // An absolute size is in Pango units of the drawing space, so the font resolution does not
    // alter it: a 20-point-high item gets a size of 12.
    pango_font_description_set_absolute_size(font, size.height * 0.6 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, shownTime.c_str(), -1);
    PangoRectangle ink, logical;
    // Extents come in Pango units, hence the divisions by PANGO_SCALE below. The ink's own x and y
    // are its offset from the layout's origin and must be subtracted, or the digits would sit off
    // centre by that much.
    pango_layout_get_extents(layout, &ink, &logical);
    // Centred by the ink, so the digits sit in the middle whatever the font's
    // ascent and descent.
    const double x = (size.width - ink.width / double(PANGO_SCALE)) / 2 - ink.x / double(PANGO_SCALE);
    const double y = (size.height - ink.height / double(PANGO_SCALE)) / 2 - ink.y / double(PANGO_SCALE);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

void drawSignal(cairo_t* cr, CGSize size) {
    // Whole pixels at the context's scale, so every bar has crisp edges and the
    // same width, and the gaps between them are equal.
    const double scale = UIDrawing::pixelsPerPoint(cr);
    auto whole = [scale](double points) { return UIDrawing::toWholePixels(points, scale); };
    const double h = size.height;
    // The lower limit of one pixel (1 / scale) keeps bars and gaps from vanishing in a very low
    // item.
    const double barWidth = std::max(whole(h * 0.15), 1 / scale), gap = std::max(whole(h * 0.08), 1 / scale);
    const double bottom = whole(h * 0.78);
    for (int i = 0; i < 4; ++i) {
        // The heights are 0.2, 0.32, 0.44 and 0.56 of the item. With the foot at 0.78, the tallest
        // bar starts at 0.22 and leaves 0.22 below, so the group is centred before rounding.
        const double barHeight = std::max(whole(h * (0.2 + 0.12 * i)), 1 / scale);
        cairo_rectangle(cr, i * (barWidth + gap), bottom - barHeight, barWidth, barHeight);
    }
    cairo_fill(cr);
}

// A lightning mark centred on the point, `height` tall: white, outlined in black
// so that it shows on the fill and on the black around it alike.
void drawLightning(cairo_t* cr, double centerX, double centerY, double height) {
    // The corners lie on a grid ten units tall, from -5 to 5 around the centre. The last three are
    // the first three mirrored through that centre.
    const double u = height / 10;
    cairo_move_to(cr, centerX + 1 * u, centerY - 5 * u);
    cairo_line_to(cr, centerX - 2.5 * u, centerY + 0.8 * u);
    cairo_line_to(cr, centerX - 0.2 * u, centerY + 0.8 * u);
    cairo_line_to(cr, centerX - 1 * u, centerY + 5 * u);
    cairo_line_to(cr, centerX + 2.5 * u, centerY - 0.8 * u);
    cairo_line_to(cr, centerX + 0.2 * u, centerY - 0.8 * u);
    cairo_close_path(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    // The path must survive the fill, because the black outline strokes the same one.
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, std::max(0.5, u * 0.6));
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_stroke(cr);
}

void drawBattery(cairo_t* cr, CGSize size, std::optional<double> level, bool charging) {
    const double h = size.height;
    const double line = std::max(1.0, h * 0.05);
    const double nubWidth = h * 0.1;
    const double bodyHeight = h * 0.5;
    // The body is 2.2 times as long as it is tall unless the item is too narrow. In a 30 × 20 item
    // the line is 1, the nub 2 and the body 22 × 10, starting at x = 3.
    const double bodyWidth = std::min(size.width - nubWidth - line, bodyHeight * 2.2);
    const double x = (size.width - bodyWidth - nubWidth) / 2;
    const double y = (h - bodyHeight) / 2;

    cairo_set_line_width(cr, line);
    // A stroke straddles its path, so the path is drawn in by half a line to keep the outline
    // within the body.
    UIDrawing::addRoundedRect(cr, CGRectMake(x + line / 2, y + line / 2, bodyWidth - line, bodyHeight - line),
                              bodyHeight * 0.2);
    cairo_stroke(cr);
    cairo_rectangle(cr, x + bodyWidth, y + bodyHeight * 0.3, nubWidth, bodyHeight * 0.4);
    cairo_fill(cr);

    // The fill grows from the left with the charge; a reading outside 0…1 (a
    // battery can read above full) shows as empty or full.
    const double inset = line * 2;
    // The finite test comes before the clamp because NaN would pass through it; an infinite
    // reading therefore shows as empty, not full.
    const double fraction = level && std::isfinite(*level) ? std::clamp(*level, 0.0, 1.0) : 0;
    const double fillWidth = (bodyWidth - 2 * inset) * fraction;
    if (fillWidth > 0) {
        // Only the fill turns green, since the outline and nub are already painted. Without
        // charging the source is still drawRect's white.
        if (charging) cairo_set_source_rgb(cr, 52 / 255.0, 199 / 255.0, 89 / 255.0);
        UIDrawing::addRoundedRect(cr, CGRectMake(x + inset, y + inset, fillWidth, bodyHeight - 2 * inset),
                                  bodyHeight * 0.1);
        cairo_fill(cr);
    }
    if (charging) drawLightning(cr, x + bodyWidth / 2, h / 2, bodyHeight * 0.9);
}

}  // namespace

UIStatusBarItemView* UIStatusBarItemView::initWithKind(Kind kind) {
    if (!UIView::init()) return nullptr;
    kind_ = kind;
    return this;
}

void UIStatusBarItemView::setBattery(std::optional<double> level, bool charging) {
    // Two absent levels compare equal, so repeated reports of no battery cause no redraw.
    if (level == batteryLevel_ && charging == charging_) return;
    batteryLevel_ = level;
    charging_ = charging;
    setNeedsDisplay();
}

void UIStatusBarItemView::setTimeText(const std::string& text) {
    if (text == timeText_) return;
    timeText_ = text;
    setNeedsDisplay();
}

void UIStatusBarItemView::drawRect(CGRect rect) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    const CGSize size = bounds().size;
    // The negated comparisons also turn away a NaN size.
    if (!context || !(size.width > 0) || !(size.height > 0)) return;
    cairo_t* cr = CGContextGetCairo(context);
    CGContextSaveGState(context);
    cairo_set_source_rgb(cr, 1, 1, 1);
    switch (kind_) {
    case Kind::time: drawTime(cr, size, timeText_); break;
    case Kind::signal: drawSignal(cr, size); break;
    case Kind::battery: drawBattery(cr, size, batteryLevel_, charging_); break;
    }
    CGContextRestoreGState(context);
}
