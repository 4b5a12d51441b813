/*
 * Toggles a boolean when a touch lifts inside, and draws the matching pill and knob. Both states
 * share the geometry from pillRect, and only the fill, rim and knob position depend on the state.
 * A disabled switch is drawn in full first and then faded as a whole.
 */
#include "uikit/UISwitch.h"

#include <algorithm>

#include "uikit/UIDrawing.h"
#include "uikit/UIGraphics.h"

OBJC_IMPLEMENTATION(UISwitch, UIControl)

void UISwitch::setOn(bool on) {
    if (on == on_) return;
    on_ = on;
    setNeedsDisplay();
}

void UISwitch::setOnTintColor(std::shared_ptr<UIColor> color) {
    // Null is replaced here, so drawing in the on state has a colour to use.
    onTintColor_ = color ? std::move(color) : UIColor::systemGreenColor();
    setNeedsDisplay();
}

CGRect UISwitch::pillRect() const {
    const CGSize size = bounds().size;
    const double aspect = defaultSize.width / defaultSize.height;
    // The tighter side decides: bounds of 100 × 31 give a 51 × 31 pill at x = 24.5.
    const double height = std::min<double>(size.height, size.width / aspect);
    const double width = height * aspect;
    return CGRectMake((size.width - width) / 2, (size.height - height) / 2, width, height);
}

void UISwitch::endTrackingWithTouch(UITouch* touch, UIEvent* event) {
    if (!isTouchInside()) return;
    // The state changes before the event goes out, so a handler reading isOn gets the new value.
    setOn(!on_);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISwitch::drawRect(CGRect rect) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    const CGRect pill = pillRect();
    if (!context || !UIDrawing::drawable(pill.size)) return;
    cairo_t* cr = CGContextGetCairo(context);
    cairo_save(cr);
    // Drawing into a group lets the overlapping pill and knob fade as one picture; fading each
    // alone would let the pill show through the knob.
    if (!isEnabled()) cairo_push_group(cr);
    const double h = pill.size.height;
    const double rim = std::max(1.0, h * 0.05);

    UIDrawing::addRoundedRect(cr, pill, h / 2);
    if (on_) {
        UIDrawing::setColor(cr, onTintColor_.get());
        cairo_fill(cr);
    } else {
        cairo_set_source_rgb(cr, 1, 1, 1);
        cairo_fill(cr);
        UIDrawing::addRoundedRect(cr, CGRectMake(pill.origin.x + rim / 2, pill.origin.y + rim / 2,
                                                 pill.size.width - rim, h - rim),
                                  (h - rim) / 2);
        cairo_set_line_width(cr, rim);
        cairo_set_source_rgb(cr, 229 / 255.0, 229 / 255.0, 234 / 255.0);
        cairo_stroke(cr);
    }

    const double knob = h / 2 - rim;
    const double knobX = on_ ? pill.origin.x + pill.size.width - h / 2 : pill.origin.x + h / 2;
    // The rim is at least 1, so a pill under 2 points high would give a negative radius without
    // this limit.
    cairo_arc(cr, knobX, pill.origin.y + h / 2, std::max(0.0, knob), 0, 2 * M_PI);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_fill_preserve(cr);
    cairo_set_line_width(cr, std::max(0.5, rim / 2));
    cairo_set_source_rgba(cr, 0, 0, 0, 0.2);
    cairo_stroke(cr);

    if (!isEnabled()) {
        cairo_pop_group_to_source(cr);
        cairo_paint_with_alpha(cr, 0.5);
    }
    cairo_restore(cr);
}
