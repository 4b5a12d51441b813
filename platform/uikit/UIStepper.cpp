/*
 * Turns touches on the two halves of an outline into clamped steps of a value, and draws the
 * result. Tracking records the pressed half, steps at once and may start a repeating timer, whose
 * action goes through the same step method as the touch. The value is stored through setValue,
 * which keeps it within the limits, while step alone sends ValueChanged. The end of a touch, its
 * cancelling, or a move off the pressed half stops the timer and clears the pressed half.
 */
#include "uikit/UIStepper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "foundation/NSRunLoop.h"
#include "objc/ProgrammerError.h"
#include "uikit/UIDrawing.h"
#include "uikit/UIGraphics.h"
#include "uikit/UITouch.h"

// The timer finds its action by this string, so it must match the one passed when the timer is
// scheduled.
OBJC_IMPLEMENTATION(UIStepper, UIControl, {"autorepeatTimerFired:", objc::method<&UIStepper::autorepeatTimerFired>()})

namespace {

constexpr double autorepeatDelay = 0.5;     // seconds held before the first repeat
constexpr double autorepeatInterval = 0.1;  // seconds between repeats

std::string describe(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

}  // namespace

// The stepper has only a weak reference to the timer, so letting go of it would not stop the
// repeats; the timer must be invalidated.
UIStepper::~UIStepper() { stopAutorepeat(); }

void UIStepper::setValue(double value) {
    // A value read from a file can be anything; one that is not a number changes nothing.
    if (std::isnan(value)) return;
    // With limits 0 and 100, 130 becomes 100 and an infinite value becomes the nearer limit. The
    // clamp needs the minimum not to exceed the maximum, which the limit setters ensure.
    value = std::clamp(value, minimumValue_, maximumValue_);
    if (value == value_) return;
    value_ = value;
    setNeedsDisplay();
}

void UIStepper::setMinimumValue(double minimum) {
    // Written as a negation so that NaN, which fails every ordering comparison, is refused too.
    if (!(minimum < maximumValue_))
        programmerError("UIStepper",
                        "the minimum value " + describe(minimum) + " must be below the maximum value " +
                            describe(maximumValue_),
                        "set the maximum first when raising both");
    minimumValue_ = minimum;
    // Passing the present value through the setter clamps it to the new limit: a value of 0
    // becomes 10 when the minimum rises to 10.
    setValue(value_);
    // Needed even when the value stays, because a half may change its greying: at value 0,
    // lowering the minimum from 0 to -5 makes minus usable.
    setNeedsDisplay();
}

void UIStepper::setMaximumValue(double maximum) {
    if (!(minimumValue_ < maximum))
        programmerError("UIStepper",
                        "the maximum value " + describe(maximum) + " must be above the minimum value " +
                            describe(minimumValue_),
                        "set the minimum first when lowering both");
    maximumValue_ = maximum;
    setValue(value_);
    // The value may be unchanged while plus changes: at 100, raising the maximum from 100 to 200
    // ends its greying.
    setNeedsDisplay();
}

void UIStepper::setStepValue(double step) {
    if (!(step > 0) || !std::isfinite(step))
        programmerError("UIStepper", "the step value must be a finite number above 0, not " + describe(step),
                        "pass a positive step");
    stepValue_ = step;
}

CGRect UIStepper::outlineRect() const {
    const CGSize size = bounds().size;
    // Bounds of 200 × 44 give an outline of 90 × 27 at y = 8.5; smaller bounds shrink it.
    const CGFloat width = std::clamp<CGFloat>(size.width, 0, defaultSize.width);
    const CGFloat height = std::clamp<CGFloat>(size.height, 0, defaultSize.height);
    return CGRectMake(0, (size.height - height) / 2, width, height);
}

UIStepper::Half UIStepper::halfAt(CGPoint point) const {
    const CGRect outline = outlineRect();
    if (!CGRectContainsPoint(outline, point)) return Half::none;
    // The exact middle belongs to plus: in a 90-point outline, x = 45 is already the right half.
    return point.x < outline.origin.x + outline.size.width / 2 ? Half::minus : Half::plus;
}

bool UIStepper::canStep(Half half) const {
    return (half == Half::minus && value_ > minimumValue_) || (half == Half::plus && value_ < maximumValue_);
}

void UIStepper::step(Half half) {
    if (!canStep(half)) return;
    const double before = value_;
    setValue(half == Half::plus ? value_ + stepValue_ : value_ - stepValue_);
    // The comparison is with the stored result, so a step cut short by a limit (95 + 10 giving
    // 100) sends the event, while one too small to alter the double sends none.
    if (value_ != before) sendActionsForControlEvents(UIControlEventValueChanged);
}

bool UIStepper::beginTrackingWithTouch(UITouch* touch, UIEvent* event) {
    pressed_ = halfAt(touch->locationInView(this));
    // The pressed half needs a redraw of its own, as the step below may leave the value alone.
    setNeedsDisplay();
    step(pressed_);
    // Held by the timer until the touch ends, so repeats never outlive the touch.
    if (autorepeat_ && pressed_ != Half::none) {
        // The timer needs a shared owner of the stepper as its target. Without one, the touch
        // steps once and does not repeat.
        auto self = weak_from_this().lock();
        if (self) {
            auto timer = NSTimer::scheduledTimerWithTimeInterval(autorepeatInterval, self, "autorepeatTimerFired:",
                                                                 nullptr, true);
            // The interval would make the first repeat come after 0.1 seconds, so the first firing
            // is moved back: steps fall at about 0, 0.5, 0.6 and 0.7 seconds.
            timer->setFireDate(NSRunLoop::mainRunLoop().now() + autorepeatDelay);
            autorepeatTimer_ = timer;
        }
    }
    return true;
}

bool UIStepper::continueTrackingWithTouch(UITouch* touch, UIEvent* event) {
    // Sliding to the other half ends tracking instead of switching sides. A touch that began
    // outside the outline matches Half::none and goes on until it enters a half, where it also
    // ends without a step.
    if (halfAt(touch->locationInView(this)) != pressed_) {
        stopAutorepeat();
        pressed_ = Half::none;
        setNeedsDisplay();
        return false;
    }
    return true;
}

// The step was taken at touch-down, so lifting needs only the cleanup that cancelling does.
void UIStepper::endTrackingWithTouch(UITouch* touch, UIEvent* event) { cancelTrackingWithEvent(event); }

void UIStepper::cancelTrackingWithEvent(UIEvent* event) {
    stopAutorepeat();
    pressed_ = Half::none;
    setNeedsDisplay();
}

void UIStepper::autorepeatTimerFired(NSObject* timer) {
    if (pressed_ == Half::none) return stopAutorepeat();
    // At a limit the timer keeps firing and step does nothing, so stepping resumes if the value or
    // limit is changed while the half is held.
    step(pressed_);
}

void UIStepper::stopAutorepeat() {
    if (auto timer = autorepeatTimer_.lock()) timer->invalidate();
    // After the reset a further call finds no timer, so stopping twice does no harm.
    autorepeatTimer_.reset();
}

void UIStepper::drawRect(CGRect rect) {
    CGContextRef context = UIGraphicsGetCurrentContext();
    const CGRect outline = outlineRect();
    if (!context || !UIDrawing::drawable(outline.size)) return;
    cairo_t* cr = CGContextGetCairo(context);
    cairo_save(cr);
    cairo_translate(cr, outline.origin.x, outline.origin.y);
    const double line = 1;
    const double w = outline.size.width, h = outline.size.height;
    const auto tint = UIColor::systemBlueColor();
    const auto greyed = UIColor::colorWithWhite(0.8, 1);

    // The pressed half is filled lightly.
    if (pressed_ != Half::none && canStep(pressed_)) {
        cairo_save(cr);
        UIDrawing::addRoundedRect(cr, CGRectMake(0, 0, w, h), std::min(h, w) * 0.15);
        // The clip gives the pressed half the outline's rounded corners, and the restore lifts it
        // before the outline and glyphs are drawn.
        cairo_clip(cr);
        cairo_rectangle(cr, pressed_ == Half::minus ? 0 : w / 2, 0, w / 2, h);
        cairo_set_source_rgba(cr, 0, 122 / 255.0, 1, 0.2);
        cairo_fill(cr);
        cairo_restore(cr);
    }

    cairo_set_line_width(cr, line);
    UIDrawing::setColor(cr, isEnabled() ? tint.get() : greyed.get());
    UIDrawing::addRoundedRect(cr, CGRectMake(line / 2, line / 2, w - line, h - line), std::min(h, w) * 0.15);
    cairo_stroke(cr);
    cairo_move_to(cr, w / 2, 0);
    cairo_line_to(cr, w / 2, h);
    cairo_stroke(cr);

    // The glyphs: a bar, and a bar with its upright, in the middle of each half.
    const double arm = std::min(w / 4, h) * 0.3;
    const double glyphLine = std::max(1.0, std::min(w, h) * 0.06);
    cairo_set_line_width(cr, glyphLine);
    UIDrawing::setColor(cr, isEnabled() && canStep(Half::minus) ? tint.get() : greyed.get());
    cairo_move_to(cr, w / 4 - arm, h / 2);
    cairo_line_to(cr, w / 4 + arm, h / 2);
    cairo_stroke(cr);
    UIDrawing::setColor(cr, isEnabled() && canStep(Half::plus) ? tint.get() : greyed.get());
    cairo_move_to(cr, 3 * w / 4 - arm, h / 2);
    cairo_line_to(cr, 3 * w / 4 + arm, h / 2);
    cairo_move_to(cr, 3 * w / 4, h / 2 - arm);
    cairo_line_to(cr, 3 * w / 4, h / 2 + arm);
    cairo_stroke(cr);
    cairo_restore(cr);
}
