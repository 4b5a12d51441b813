/*
 * Builds a table cell's subviews, positions them and draws the parts that have no view of their
 * own. initWithStyle makes the content view and both labels once. After that the setters store
 * state and ask for a layout or drawing pass, which does the work later. layoutSubviews works out
 * every frame from the current bounds, while drawRect paints the selection fill, the separator and
 * the accessory mark. These two must agree on margin and on the width kept for the mark, or the
 * mark would run into the content view.
 */
#include "uikit/UITableViewCell.h"

#include <algorithm>

#include "uikit/UIDrawing.h"
#include "uikit/UIGraphics.h"

OBJC_IMPLEMENTATION(UITableViewCell, UIView)

namespace {

std::shared_ptr<UIColor> detailColor() { return UIColor::colorWithRed(142 / 255.0, 142 / 255.0, 147 / 255.0, 1); }

}  // namespace

UITableViewCell* UITableViewCell::initWithStyle(NSInteger style, const std::string& reuseIdentifier) {
    if (!UIView::initWithFrame(CGRectMake(0, 0, defaultSize.width, defaultSize.height))) return nullptr;
    // The content view doubles as the sign that setup has run: a repeated call keeps the style,
    // identifier and subviews, though the line above has already put the frame back to
    // defaultSize.
    if (contentView_) return this;  // initialised already
    style_ = style;
    reuseIdentifier_ = reuseIdentifier;
    setBackgroundColor(UIColor::whiteColor());

    contentView_ = UIView::alloc();
    contentView_->init();
    addSubview(contentView_);
    textLabel_ = UILabel::alloc();
    textLabel_->init();
    contentView_->addSubview(textLabel_);
    detailTextLabel_ = UILabel::alloc();
    detailTextLabel_->init();
    detailTextLabel_->setTextColor(detailColor());
    if (style == UITableViewCellStyleSubtitle) {
        detailTextLabel_->setFontSize(12);
    } else {
        detailTextLabel_->setTextAlignment(NSTextAlignmentRight);
    }
    contentView_->addSubview(detailTextLabel_);
    return this;
}

// Goes through the virtual initWithStyle, so a subclass's override runs here too. The frame is set
// last because initWithStyle leaves the cell at defaultSize.
UIView* UITableViewCell::initWithFrame(CGRect frame) {
    if (!initWithStyle(UITableViewCellStyleDefault, "")) return nullptr;
    setFrame(frame);
    return this;
}

void UITableViewCell::setBackgroundView(std::shared_ptr<UIView> view) {
    if (backgroundView_) backgroundView_->removeFromSuperview();
    backgroundView_ = std::move(view);
    if (backgroundView_) {
        addSubview(backgroundView_);
        // addSubview appends at the front, which would cover the content view.
        sendSubviewToBack(backgroundView_.get());
    }
    setNeedsLayout();
}

void UITableViewCell::setAccessoryView(std::shared_ptr<UIView> view) {
    if (accessoryView_) accessoryView_->removeFromSuperview();
    accessoryView_ = std::move(view);
    if (accessoryView_) addSubview(accessoryView_);
    setNeedsLayout();
}

// The type decides both the content width and the mark drawn, hence a layout pass and a redraw.
void UITableViewCell::setAccessoryType(UITableViewCellAccessoryType type) {
    accessoryType_ = type;
    setNeedsLayout();
    setNeedsDisplay();
}

void UITableViewCell::setSelectionStyle(UITableViewCellSelectionStyle style) {
    selectionStyle_ = style;
    setNeedsDisplay();
}

void UITableViewCell::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    setNeedsDisplay();
}

void UITableViewCell::setEndsSection(bool ends) {
    if (ends == endsSection_) return;
    endsSection_ = ends;
    setNeedsDisplay();
}

void UITableViewCell::layoutSubviews() {
    const CGSize size = bounds().size;
    const CGFloat w = size.width, h = size.height;
    if (backgroundView_) backgroundView_->setFrame(CGRectMake(0, 0, w, h));

    CGFloat contentWidth = w;
    if (accessoryView_) {
        const CGSize own = accessoryView_->frame().size;
        // In a 320 × 44 cell a 20 × 20 view lands at (285, 12), which leaves the content view 285
        // points and the labels 255.
        const CGFloat x = w - margin - own.width;
        accessoryView_->setFrame(CGRectMake(x, (h - own.height) / 2, own.width, own.height));
        contentWidth = x;
    } else if (accessoryType_ != UITableViewCellAccessoryNone) {
        contentWidth = w - margin - accessoryTypeWidth;
    }
    // An accessory wider than the room left would make this negative; a 20-point cell with a
    // chevron gives 20 − 15 − 12 = −7, taken as 0.
    contentWidth = std::max<CGFloat>(0, contentWidth);
    if (contentView_) contentView_->setFrame(CGRectMake(0, 0, contentWidth, h));

    const CGFloat labelWidth = std::max<CGFloat>(0, contentWidth - 2 * margin);
    // Label frames are in the content view's coordinates. At height 44 the subtitle style puts the
    // text at 0 to 24.2 and the detail at 22 to 41.8, so the two frames overlap slightly.
    if (style_ == UITableViewCellStyleSubtitle) {
        if (textLabel_) textLabel_->setFrame(CGRectMake(margin, 0, labelWidth, h * 0.55));
        if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(margin, h * 0.5, labelWidth, h * 0.45));
    } else {
        if (textLabel_) textLabel_->setFrame(CGRectMake(margin, 0, labelWidth, h));
        if (detailTextLabel_) detailTextLabel_->setFrame(CGRectMake(margin, 0, labelWidth, h));
    }
}

// Ignores rect and draws the whole cell; UIView clips to the bounds and, for a partial redraw,
// copies only the pixels it needs.
void UITableViewCell::drawRect(CGRect rect) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    const CGSize size = bounds().size;
    if (!context || !UIDrawing::drawable(size)) return;
    cairo_t* cr = CGContextGetCairo(context);
    cairo_save(cr);
    const double w = size.width, h = size.height;

    // Filled first, so that the separator and the mark are painted over it.
    if (selected_ && selectionStyle_ != UITableViewCellSelectionStyleNone) {
        cairo_rectangle(cr, 0, 0, w, h);
        cairo_set_source_rgb(cr, 217 / 255.0, 217 / 255.0, 217 / 255.0);
        cairo_fill(cr);
    }

    // The separator: half a point, along the bottom edge.
    const double separatorStart = endsSection_ ? 0 : margin;
    // The width stops at 0 for a cell narrower than the inset.
    cairo_rectangle(cr, separatorStart, h - 0.5, std::max(0.0, w - separatorStart), 0.5);
    cairo_set_source_rgb(cr, 200 / 255.0, 199 / 255.0, 204 / 255.0);
    cairo_fill(cr);

    // An accessory view replaces the mark. At width 320 the mark ends at x = 305, and the
    // checkmark starts at 293, filling exactly the 12 points that layoutSubviews keeps free.
    if (!accessoryView_ && accessoryType_ != UITableViewCellAccessoryNone) {
        const double right = w - margin, middle = h / 2;
        cairo_set_line_width(cr, 2);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        if (accessoryType_ == UITableViewCellAccessoryCheckmark) {
            UIDrawing::setColor(cr, UIColor::systemBlueColor().get());
            cairo_move_to(cr, right - 12, middle);
            cairo_line_to(cr, right - 8, middle + 4);
            cairo_line_to(cr, right, middle - 5);
        } else {
            // Both disclosure types come here and get the same chevron.
            cairo_set_source_rgb(cr, 199 / 255.0, 199 / 255.0, 204 / 255.0);
            cairo_move_to(cr, right - 6, middle - 6);
            cairo_line_to(cr, right, middle);
            cairo_line_to(cr, right - 6, middle + 6);
        }
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}
