/*
 * Keeps a title and a label for each segment, plus the selected index, and turns a finished touch
 * into a selection. titles_ and labels_ run in parallel, so one index serves both. Selection and
 * enabled state are shown in two places, the label colours and the control's own drawing, and
 * setSelectedSegmentIndex refreshes both. A touch goes through segmentAtPoint to that setter, and
 * the event is sent only afterwards, so its receivers read the new index.
 */
#include "uikit/UISegmentedControl.h"

#include <cmath>

#include "uikit/UIDrawing.h"
#include "uikit/UIGraphics.h"
#include "uikit/UITouch.h"

OBJC_IMPLEMENTATION(UISegmentedControl, UIControl)

UISegmentedControl* UISegmentedControl::initWithItems(std::vector<std::string> items) {
    if (!UIControl::initWithFrame(CGRectMake(0, 0, defaultSegmentWidth * items.size(), defaultHeight))) return nullptr;
    titles_ = std::move(items);
    for (const std::string& title : titles_) {
        auto label = UILabel::alloc();
        label->init();
        label->setText(title);
        label->setFontSize(13);
        label->setTextAlignment(NSTextAlignmentCenter);
        addSubview(label);
        labels_.push_back(std::move(label));
    }
    // The labels have to exist by now, since this colours what labels_ holds.
    updateLabelColors();
    return this;
}

std::string UISegmentedControl::titleForSegmentAtIndex(NSInteger segment) const {
    return segment >= 0 && segment < numberOfSegments() ? titles_[segment] : std::string();
}

void UISegmentedControl::setTitle(const std::string& title, NSInteger forSegmentAtIndex) {
    if (forSegmentAtIndex < 0 || forSegmentAtIndex >= numberOfSegments()) return;
    titles_[forSegmentAtIndex] = title;
    labels_[forSegmentAtIndex]->setText(title);
}

void UISegmentedControl::setSelectedSegmentIndex(NSInteger index) {
    // Becomes noSegment before the comparison, so an invalid index with nothing selected changes
    // nothing.
    if (index < 0 || index >= numberOfSegments()) index = noSegment;
    if (index == selected_) return;
    selected_ = index;
    updateLabelColors();
    setNeedsDisplay();
}

NSInteger UISegmentedControl::segmentAtPoint(CGPoint point) const {
    const CGRect b = bounds();
    // An empty rectangle contains no point, so the division below never has a zero width or a zero
    // count.
    if (titles_.empty() || !CGRectContainsPoint(b, point)) return noSegment;
    const auto segment = static_cast<NSInteger>(point.x / (b.size.width / numberOfSegments()));
    // Guards against rounding at the right edge. With three segments in 210 points, x = 150 gives
    // 150 / 70 = 2.14, so segment 2.
    return std::min(segment, numberOfSegments() - 1);
}

void UISegmentedControl::layoutSubviews() {
    const CGSize size = bounds().size;
    const CGFloat width = titles_.empty() ? 0 : size.width / numberOfSegments();
    // Each label is inset by 4 points on both sides: with segments 70 wide, the second label
    // starts at 74 and is 62 wide.
    for (std::size_t i = 0; i < labels_.size(); ++i)
        labels_[i]->setFrame(CGRectMake(i * width + 4, 0, std::max<CGFloat>(0, width - 8), size.height));
}

void UISegmentedControl::setEnabled(bool enabled) {
    UIControl::setEnabled(enabled);
    updateLabelColors();
}

void UISegmentedControl::updateLabelColors() {
    // White wins over the enabled state, as the selected label lies on the filled segment even
    // when the control is disabled.
    for (std::size_t i = 0; i < labels_.size(); ++i)
        labels_[i]->setTextColor(NSInteger(i) == selected_ ? UIColor::whiteColor()
                                 : isEnabled()              ? UIColor::systemBlueColor()
                                                            : UIColor::lightGrayColor());
}

void UISegmentedControl::endTrackingWithTouch(UITouch* touch, UIEvent* event) {
    // A touch lifted outside the control leaves the selection alone.
    if (!isTouchInside()) return;
    const NSInteger segment = segmentAtPoint(touch->locationInView(this));
    if (segment == noSegment || segment == selected_) return;
    setSelectedSegmentIndex(segment);
    sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISegmentedControl::drawRect(CGRect rect) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    const CGSize size = bounds().size;
    if (!context || !UIDrawing::drawable(size)) return;
    cairo_t* cr = CGContextGetCairo(context);
    cairo_save(cr);
    const auto tint = isEnabled() ? UIColor::systemBlueColor() : UIColor::lightGrayColor();
    const double w = size.width, h = size.height, line = 1;
    const double radius = std::min(h, w) * 0.15;
    const double segment = titles_.empty() ? w : w / numberOfSegments();

    UIDrawing::setColor(cr, tint.get());
    if (selected_ != noSegment) {
        cairo_save(cr);
        // Clipping to the outline rounds the outer corners of a selected first or last segment,
        // while inner edges stay straight. The restore lifts the clip before the outline is
        // stroked.
        UIDrawing::addRoundedRect(cr, CGRectMake(0, 0, w, h), radius);
        cairo_clip(cr);
        cairo_rectangle(cr, selected_ * segment, 0, segment, h);
        cairo_fill(cr);
        cairo_restore(cr);
    }
    cairo_set_line_width(cr, line);
    // A stroke is centred on its path, so insetting by half the line width keeps the outline
    // inside the bounds.
    UIDrawing::addRoundedRect(cr, CGRectMake(line / 2, line / 2, w - line, h - line), radius);
    cairo_stroke(cr);
    // Dividers fall only between segments, so the loop starts at 1. They gather in one path that
    // is stroked once.
    for (NSInteger i = 1; i < numberOfSegments(); ++i) {
        cairo_move_to(cr, i * segment, 0);
        cairo_line_to(cr, i * segment, h);
    }
    cairo_stroke(cr);
    cairo_restore(cr);
}
