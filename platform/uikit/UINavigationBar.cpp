/*
 * Builds the bar from a title label and a back button, lays them out and draws the parts that
 * belong to neither. The setters pass text to the subviews and do nothing before initWithFrame has
 * made them. Whether the back button is hidden is the one state shared by the setter and drawRect,
 * which draws the chevron by it.
 */
#include "uikit/UINavigationBar.h"

#include <algorithm>

#include "uikit/UIDrawing.h"
#include "uikit/UIGraphics.h"

OBJC_IMPLEMENTATION(UINavigationBar, UIView)

namespace {

constexpr CGFloat backButtonX = 8;
constexpr CGFloat chevronWidth = 12;
constexpr CGFloat backTitleInset = 18;  // the chevron and a gap

}  // namespace

UIView* UINavigationBar::initWithFrame(CGRect frame) {
    if (!UIView::initWithFrame(frame)) return nullptr;
    // A repeated initialisation keeps the existing subviews instead of adding a second pair.
    if (titleLabel_) return this;  // initialised already
    setBackgroundColor(UIColor::colorWithRed(247 / 255.0, 247 / 255.0, 247 / 255.0, 1));
    titleLabel_ = UILabel::alloc();
    titleLabel_->init();
    titleLabel_->setTextAlignment(NSTextAlignmentCenter);
    addSubview(titleLabel_);
    backButton_ = UIButton::alloc();
    backButton_->init();
    backButton_->setTitleInsetLeft(backTitleInset);
    backButton_->setHidden(true);
    addSubview(backButton_);
    return this;
}

void UINavigationBar::setTitle(std::string title) {
    if (titleLabel_) titleLabel_->setText(std::move(title));
}

void UINavigationBar::setBackButtonTitle(std::string title) {
    if (!backButton_) return;
    // Read before the move on the next line, which may leave title empty.
    backButton_->setHidden(title.empty());
    backButton_->setTitle(std::move(title));
    // The chevron is in the bar's own drawing, not the button's, so the bar has to be redrawn too.
    setNeedsDisplay();
}

void UINavigationBar::layoutSubviews() {
    const CGSize size = bounds().size;
    const CGFloat backWidth = std::max(0.0, size.width * 0.3);
    if (backButton_) backButton_->setFrame(CGRectMake(backButtonX, 0, backWidth, size.height));
    // Taking side off both ends keeps the title centred: 320 wide gives backWidth 96, side 104 and
    // a title from 104 to 216, centred at 160.
    const CGFloat side = backButtonX + backWidth;
    if (titleLabel_) titleLabel_->setFrame(CGRectMake(side, 0, std::max<CGFloat>(0, size.width - 2 * side), size.height));
}

void UINavigationBar::drawRect(CGRect rect) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    const CGSize size = bounds().size;
    if (!context || !UIDrawing::drawable(size)) return;
    cairo_t* cr = CGContextGetCairo(context);
    cairo_save(cr);
    cairo_rectangle(cr, 0, size.height - 0.5, size.width, 0.5);
    cairo_set_source_rgb(cr, 178 / 255.0, 178 / 255.0, 178 / 255.0);
    cairo_fill(cr);
    if (backButton_ && !backButton_->isHidden()) {
        // With a height of 44 the chevron runs from (17, 13) to its tip at (8, 22) and back to
        // (17, 31).
        const double middle = size.height / 2, right = backButtonX + chevronWidth * 0.75;
        cairo_set_line_width(cr, 3);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
        UIDrawing::setColor(cr, UIColor::systemBlueColor().get());
        cairo_move_to(cr, right, middle - 9);
        cairo_line_to(cr, right - 9, middle);
        cairo_line_to(cr, right, middle + 9);
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}
