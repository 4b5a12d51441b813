#pragma once
#include "QuorvelBar.h"
#include "uikit/UIView.h"

// The level bar: a view inside the status bar that shows the battery charge. It
// reads the charge when it is made and every 300 seconds after, and asks to be
// drawn again when the charge moved by more than a hundredth.
class QuorvelView : public UIView {
    OBJC_INTERFACE(QuorvelView)
public:
    static constexpr double samplingInterval = QuorvelBar::samplingInterval;  // seconds
    static constexpr double redrawThreshold = QuorvelBar::redrawThreshold;
    static constexpr double failedReading = -1.0;

    QuorvelView() = default;

    // The frame goes to UIView unchanged; the background becomes clear and the
    // first reading is taken.
    UIView* initWithFrame(CGRect frame) override;
    // Takes the first reading and schedules the repeating sampling timer, which
    // keeps the view alive: the view samples until the process ends.
    void setup();
    // The sampling timer's action: accepts a new reading when it differs from the
    // last accepted one by more than the threshold, and asks for a redraw.
    void batteryLevelChanged();
    // Current capacity over maximum capacity of the first power source, neither
    // scaled nor clamped; failedReading when there is no power source, no
    // description of it, or no maximum capacity.
    double batteryLevel();
    void drawRect(CGRect rect) override;

    // The level fraction last accepted.
    double lastReading = 0;
};
