#pragma once
#include "uikit/UIView.h"

// One of the status bar's own items: the time, the signal strength or the battery.
class UIStatusBarItemView : public UIView {
    OBJC_INTERFACE(UIStatusBarItemView)
public:
    enum class Kind { signal, time, battery };

    UIStatusBarItemView() = default;
    UIStatusBarItemView* initWithKind(Kind kind);
    Kind kind() const { return kind_; }

private:
    Kind kind_ = Kind::time;
};
