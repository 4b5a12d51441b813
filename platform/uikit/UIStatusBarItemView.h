#pragma once
#include <optional>
#include <string>

#include "uikit/UIView.h"

// One of the status bar's own items: the time, the signal strength or the
// battery. Each draws itself in white, sized to its height, for the bar's black
// background.
class UIStatusBarItemView : public UIView {
    OBJC_INTERFACE(UIStatusBarItemView)
public:
    enum class Kind { signal, time, battery };

    UIStatusBarItemView() = default;
    UIStatusBarItemView* initWithKind(Kind kind);
    Kind kind() const { return kind_; }

    // What the battery item shows: the charge as a fraction of full (limited to
    // 0…1 when drawn; none when there is no battery to show) and whether it is
    // charging. A battery item starts without a charge.
    std::optional<double> batteryLevel() const { return batteryLevel_; }
    bool isCharging() const { return charging_; }
    void setBattery(std::optional<double> level, bool charging);
    // The time the time item shows; "9:41" until set.
    const std::string& timeText() const { return timeText_; }
    void setTimeText(const std::string& text);

    // The time ("9:41" unless set) centred; four signal bars of rising height, each on whole
    // pixels; or a battery outline with its nub, filled from the left as far as
    // the charge, green with a lightning mark while charging.
    void drawRect(CGRect rect) override;

private:
    Kind kind_ = Kind::time;
    std::optional<double> batteryLevel_;
    bool charging_ = false;
    std::string timeText_ = "9:41";
};
