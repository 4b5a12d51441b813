/*
 * Stores a label's text and style and draws them with Pango in drawRect. Setters mark the view for
 * redrawing, and drawRect builds a new layout from the stored values each time, so no layout has
 * to be kept in step with them. Font size and width are limited at drawing time, not when set.
 */
#include "uikit/UILabel.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

#include "uikit/UIDrawing.h"
#include "uikit/UIGraphics.h"

OBJC_IMPLEMENTATION(UILabel, UIView)

namespace {

// Pango measures in integer units of 1/1024 point; wider layouts would overflow them.
constexpr double maximumLayoutWidth = 1e6;

PangoAlignment pangoAlignment(NSTextAlignment alignment) {
    switch (alignment) {
    case NSTextAlignmentCenter: return PANGO_ALIGN_CENTER;
    case NSTextAlignmentRight: return PANGO_ALIGN_RIGHT;
    default: return PANGO_ALIGN_LEFT;
    }
}

}  // namespace

UILabel::UILabel() { setUserInteractionEnabled(false); }

void UILabel::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    setNeedsDisplay();
}

void UILabel::setTextColor(std::shared_ptr<UIColor> color) {
    textColor_ = color ? std::move(color) : UIColor::blackColor();
    setNeedsDisplay();
}

void UILabel::setFontSize(CGFloat size) {
    fontSize_ = size;
    setNeedsDisplay();
}

void UILabel::setTextAlignment(NSTextAlignment alignment) {
    textAlignment_ = alignment;
    setNeedsDisplay();
}

void UILabel::setNumberOfLines(NSInteger lines) {
    // A negative count becomes 0, meaning no limit.
    numberOfLines_ = std::max<NSInteger>(0, lines);
    setNeedsDisplay();
}

void UILabel::drawRect(CGRect rect) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    const CGSize size = bounds().size;
    if (!context || text_.empty() || !UIDrawing::drawable(size)) return;
    cairo_t* cr = CGContextGetCairo(context);
    cairo_save(cr);

    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans");
    // NaN is tested first because clamp would pass it through: its comparisons with NaN are all
    // false.
    const double points = std::isnan(fontSize_) ? 17.0 : std::clamp<double>(fontSize_, 1, 1000);
    // An absolute size does not depend on the font resolution; 17 points become 17 * 1024 = 17408
    // units.
    pango_font_description_set_absolute_size(font, points * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);

    // Pango needs valid UTF-8. The layout copies the text, so the repaired string can be freed
    // straight away.
    gchar* valid = g_utf8_make_valid(text_.data(), static_cast<gssize>(text_.size()));
    pango_layout_set_text(layout, valid, -1);
    g_free(valid);
    // At the limit this is 1e6 * 1024 = 1.024e9, which still fits an int.
    pango_layout_set_width(layout, static_cast<int>(std::min<double>(size.width, maximumLayoutWidth) * PANGO_SCALE));
    pango_layout_set_alignment(layout, pangoAlignment(textAlignment_));
    if (numberOfLines_ == 1) {
        // Keeps line breaks in the text from starting new lines.
        pango_layout_set_single_paragraph_mode(layout, true);
        pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
    } else {
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        if (numberOfLines_ > 1) {
            // Pango reads a negative height as a number of lines per paragraph, and heeds it only
            // with ellipsizing on.
            pango_layout_set_height(layout, -static_cast<int>(std::min<NSInteger>(numberOfLines_, 1000)));
            pango_layout_set_ellipsize(layout, PANGO_ELLIPSIZE_END);
        }
    }

    PangoRectangle logical;
    pango_layout_get_extents(layout, nullptr, &logical);
    // A 20-point layout in a 44-point label starts at (44 - 20) / 2 = 12, less the logical
    // rectangle's own offset. Text taller than the label gives a negative start and sticks out
    // equally above and below.
    const double y = (size.height - logical.height / double(PANGO_SCALE)) / 2 - logical.y / double(PANGO_SCALE);
    UIDrawing::setColor(cr, textColor_.get());
    cairo_move_to(cr, 0, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
    cairo_restore(cr);
}
