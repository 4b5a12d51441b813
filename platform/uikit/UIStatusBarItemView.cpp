#include "uikit/UIStatusBarItemView.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "uikit/UIDrawing.h"
#include "uikit/UIGraphics.h"

OBJC_IMPLEMENTATION(UIStatusBarItemView, UIView)

namespace {

// The phone's status bar always shows this time in pictures of it.
constexpr const char* shownTime = "9:41";

void drawTime(cairo_t* cr, CGSize size) {
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    pango_font_description_set_absolute_size(font, size.height * 0.6 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_layout_set_text(layout, shownTime, -1);
    PangoRectangle ink, logical;
    pango_layout_get_extents(layout, &ink, &logical);
    // Centred by the ink, so the digits sit in the middle whatever the font's
    // ascent and descent.
    const double x = (size.width - ink.width / double(PANGO_SCALE)) / 2 - ink.x / double(PANGO_SCALE);
    const double y = (size.height - ink.height / double(PANGO_SCALE)) / 2 - ink.y / double(PANGO_SCALE);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

void drawSignal(CGContextRef context, CGSize size) {
    const CGFloat h = size.height;
    const CGFloat barWidth = h * 0.15, gap = h * 0.08;
    const CGFloat bottom = h * 0.78;
    for (int i = 0; i < 4; ++i) {
        const CGFloat barHeight = h * (0.2 + 0.12 * i);
        CGContextFillRect(context, CGRectMake(i * (barWidth + gap), bottom - barHeight, barWidth, barHeight));
    }
}

void drawBattery(cairo_t* cr, CGSize size) {
    const double h = size.height;
    const double line = std::max(1.0, h * 0.05);
    const double nubWidth = h * 0.1;
    const double bodyHeight = h * 0.5;
    const double bodyWidth = std::min(size.width - nubWidth - line, bodyHeight * 2.2);
    const double x = (size.width - bodyWidth - nubWidth) / 2;
    const double y = (h - bodyHeight) / 2;

    cairo_set_line_width(cr, line);
    UIDrawing::addRoundedRect(cr, CGRectMake(x + line / 2, y + line / 2, bodyWidth - line, bodyHeight - line),
                              bodyHeight * 0.2);
    cairo_stroke(cr);
    const double inset = line * 2;
    UIDrawing::addRoundedRect(cr, CGRectMake(x + inset, y + inset, bodyWidth - 2 * inset, bodyHeight - 2 * inset),
                              bodyHeight * 0.1);
    cairo_fill(cr);
    cairo_rectangle(cr, x + bodyWidth, y + bodyHeight * 0.3, nubWidth, bodyHeight * 0.4);
    cairo_fill(cr);
}

}  // namespace

UIStatusBarItemView* UIStatusBarItemView::initWithKind(Kind kind) {
    if (!UIView::init()) return nullptr;
    kind_ = kind;
    return this;
}

void UIStatusBarItemView::drawRect(CGRect rect) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    const CGSize size = bounds().size;
    if (!context || !(size.width > 0) || !(size.height > 0)) return;
    const auto white = UIColor::whiteColor();
    cairo_t* cr = CGContextGetCairo(context);
    CGContextSaveGState(context);
    CGContextSetFillColorWithColor(context, white->CGColor());
    cairo_set_source_rgb(cr, 1, 1, 1);
    switch (kind_) {
    case Kind::time: drawTime(cr, size); break;
    case Kind::signal: drawSignal(context, size); break;
    case Kind::battery: drawBattery(cr, size); break;
    }
    CGContextRestoreGState(context);
}
