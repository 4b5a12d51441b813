#pragma once
#include <memory>

#include "foundation/NSTimer.h"
#include "uikit/UIStatusBarItemView.h"

// The bar at the top of the screen. It holds a few items of its own (signal,
// time, battery), which its layoutSubviews places: signal on the left, time in
// the middle, battery on the right.
//
// The battery item shows the first power source's charge (current over maximum
// capacity) and whether it is charging. The status bar reads the power sources
// when it is made and again when its host says they changed, never in a layout
// or drawing pass. The time item shows the device's local time, changed by a
// timer at the start of each minute; without a date it shows "9:41".
class UIStatusBar : public UIView {
    OBJC_INTERFACE(UIStatusBar)
public:
    UIStatusBar() = default;

    UIView* initWithFrame(CGRect frame) override;
    void layoutSubviews() override;
    // Takes the status bar's own items away and makes its background transparent,
    // leaving only what others added.
    void removeItems();

    // Reads the power sources again and shows the charge they give now.
    void powerSourcesChanged();
    // Shows the local time now as "H:MM" (when the device has a date: NSDate),
    // and sets a timer that calls it again when the next minute begins.
    void minuteChanged();
    // The date was set anew (NSDate::setEpoch): shows the time now and times
    // the next minute from it, in place of the minute that was timed.
    void significantTimeChange();
    // The battery item; null after removeItems.
    UIStatusBarItemView* batteryItem() const { return battery_; }

private:
    UIStatusBarItemView* signal_ = nullptr;
    UIStatusBarItemView* time_ = nullptr;
    UIStatusBarItemView* battery_ = nullptr;
    std::weak_ptr<NSTimer> minuteTimer_;  // the run loop holds it until it fires
};
