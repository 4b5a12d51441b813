/*
 * Draws an icon with cairo and leaves the name beneath it to a label subview. The initialiser
 * stores what to show and creates the label, layout places the label under the square, and drawing
 * paints the square, then the glyph, then the pressed shade. The square's place is worked out from
 * the current bounds each time, so it stays centred when the width changes.
 */
#include "AppIconView.h"

#include <pango/pangocairo.h>

#include <cmath>

#include "uikit/UIDrawing.h"
#include "uikit/UIGraphics.h"

OBJC_IMPLEMENTATION(AppIconView, UIControl)

namespace {

void drawGear(cairo_t* cr, CGRect icon) {
    const double cx = icon.origin.x + icon.size.width / 2, cy = icon.origin.y + icon.size.height / 2;
    const double outer = icon.size.width * 0.34, inner = icon.size.width * 0.26, hole = icon.size.width * 0.11;
    constexpr int teeth = 8;
    // Sixteen arcs of 22.5 degrees: the first lies on the outer circle from 0 to 22.5, the next on
    // the inner one from 22.5 to 45. cairo joins each arc to the previous one with a straight
    // line, which makes the sides of the teeth.
    for (int i = 0; i < 2 * teeth; ++i) {
        // Alternating tooth and gap, each an arc of the circle it lies on.
        const double radius = i % 2 == 0 ? outer : inner;
        const double from = i * M_PI / teeth, to = (i + 1) * M_PI / teeth;
        cairo_arc(cr, cx, cy, radius, from, to);
    }
    cairo_close_path(cr);
    // Without a new sub-path a line would run from the rim to the hole. The hole is traced the
    // opposite way round, so under cairo's default winding rule the fill leaves it open.
    cairo_new_sub_path(cr);
    cairo_arc_negative(cr, cx, cy, hole, 2 * M_PI, 0);
    cairo_set_source_rgb(cr, 0.93, 0.93, 0.95);
    cairo_fill(cr);
}

void drawInitial(cairo_t* cr, CGRect icon, const std::string& name) {
    if (name.empty()) return;
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("Sans Bold");
    pango_font_description_set_absolute_size(font, icon.size.height * 0.5 * PANGO_SCALE);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    // Steps over one whole UTF-8 character, so an initial of several bytes is not cut in the
    // middle.
    const gchar* next = g_utf8_find_next_char(name.c_str(), nullptr);
    pango_layout_set_text(layout, name.c_str(), next ? static_cast<int>(next - name.c_str()) : -1);
    PangoRectangle ink;
    pango_layout_get_extents(layout, &ink, nullptr);
    // Centres the visible ink rather than the layout box. With a 60 wide icon at 0, ink 20 wide
    // and starting 2 into the layout gives x = (60 - 20) / 2 - 2 = 18.
    const double x = icon.origin.x + (icon.size.width - ink.width / double(PANGO_SCALE)) / 2 - ink.x / double(PANGO_SCALE);
    const double y = icon.origin.y + (icon.size.height - ink.height / double(PANGO_SCALE)) / 2 - ink.y / double(PANGO_SCALE);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_move_to(cr, x, y);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
}

}  // namespace

AppIconView* AppIconView::initWithName(std::string name, std::string application, std::shared_ptr<UIColor> color,
                                       Glyph glyph) {
    if (!UIControl::init()) return nullptr;
    name_ = std::move(name);
    application_ = std::move(application);
    color_ = std::move(color);
    glyph_ = glyph;
    auto label = UILabel::alloc();
    label->init();
    label->setText(name_);
    label->setTextColor(UIColor::whiteColor());
    label->setFontSize(12);
    label->setTextAlignment(NSTextAlignmentCenter);
    // A plain pointer: it stays valid because the subview list holds the label.
    label_ = label.get();
    addSubview(label);
    return this;
}

CGRect AppIconView::iconFrame() const {
    return CGRectMake((bounds().size.width - iconSide) / 2, 0, iconSide, iconSide);
}

void AppIconView::layoutSubviews() {
    if (label_) label_->setFrame(CGRectMake(0, iconSide + 4, bounds().size.width, labelHeight));
}

void AppIconView::drawRect(CGRect rect) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    if (!context) return;
    cairo_t* cr = CGContextGetCairo(context);
    cairo_save(cr);
    const CGRect icon = iconFrame();
    UIDrawing::addRoundedRect(cr, icon, iconSide * 0.22);
    UIDrawing::setColor(cr, color_.get());
    cairo_fill_preserve(cr);
    // The preserved square must go, or the glyph's fill would cover it as well.
    cairo_new_path(cr);
    if (glyph_ == Glyph::gear) drawGear(cr, icon);
    else drawInitial(cr, icon, name_);
    // Painted last so that it darkens the glyph too; at 0.35 black each colour channel keeps 65
    // percent.
    if (isHighlighted()) {
        // Pressed: the whole icon a shade darker.
        UIDrawing::addRoundedRect(cr, icon, iconSide * 0.22);
        cairo_set_source_rgba(cr, 0, 0, 0, 0.35);
        cairo_fill(cr);
    }
    cairo_restore(cr);
}
