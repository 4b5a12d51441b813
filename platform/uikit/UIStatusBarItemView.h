#pragma once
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

    // The time "9:41" centred, four signal bars of rising height, or a battery
    // outline with its nub, filled.
    void drawRect(CGRect rect) override;

private:
    Kind kind_ = Kind::time;
};
