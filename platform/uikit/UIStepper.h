#pragma once
#include <memory>

#include "foundation/NSTimer.h"
#include "uikit/UIControl.h"

// A two-part control, − on the left half and + on the right, that steps a value
// within limits.
//
// A stepper keeps its own size: it is drawn as an outline of defaultSize (or as
// much of it as the bounds hold) at the left of its bounds, centred vertically,
// whatever its frame; only that outline takes steps. So a stepper lines up with
// the switches and chevrons of a row when its frame reaches past them.
//
// The value always lies within [minimumValue, maximumValue]: setting a limit
// clamps it again. Setters send no events. The minimum must stay below the
// maximum and the step must be a finite number above zero; breaking either
// (a limit that is not a number included) is a programmer error that stops the
// process with a message. A value that is not a number is ignored.
//
// A touch-down on a half steps once (clamped) and sends ValueChanged when the
// value changed; at a limit that half does nothing and is drawn greyed. With
// autorepeat on, holding the half down keeps stepping: after 0.5 seconds, then
// every 0.1 seconds, on the main run loop, until the finger lifts or leaves the
// half. Lifting inside sends TouchUpInside, after any ValueChanged.
class UIStepper : public UIControl {
    OBJC_INTERFACE(UIStepper)
public:
    UIStepper() = default;
    ~UIStepper() override;

    static constexpr CGSize defaultSize{90, 27};
    // Where the outline lies in the bounds; its halves are − and +.
    CGRect outlineRect() const;

    double value() const { return value_; }
    void setValue(double value);
    double minimumValue() const { return minimumValue_; }
    void setMinimumValue(double minimum);
    double maximumValue() const { return maximumValue_; }
    void setMaximumValue(double maximum);
    double stepValue() const { return stepValue_; }
    void setStepValue(double step);
    bool autorepeat() const { return autorepeat_; }
    void setAutorepeat(bool autorepeat) { autorepeat_ = autorepeat; }

    // The rounded outline in the tint colour with a divider, − and +.
    void drawRect(CGRect rect) override;

    bool beginTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    bool continueTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
    void cancelTrackingWithEvent(UIEvent* event) override;

    // The autorepeat timer's action.
    void autorepeatTimerFired(NSObject* timer);

private:
    enum class Half { none, minus, plus };

    Half halfAt(CGPoint point) const;
    bool canStep(Half half) const;
    void step(Half half);
    void stopAutorepeat();

    double value_ = 0;
    double minimumValue_ = 0;
    double maximumValue_ = 100;
    double stepValue_ = 1;
    bool autorepeat_ = true;
    Half pressed_ = Half::none;
    std::weak_ptr<NSTimer> autorepeatTimer_;  // the run loop owns it
};
