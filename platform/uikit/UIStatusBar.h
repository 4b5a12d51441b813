#pragma once
#include "uikit/UIStatusBarItemView.h"

// The bar at the top of the screen. It holds a few items of its own (signal,
// time, battery), which its layoutSubviews places: signal on the left, time in
// the middle, battery on the right.
class UIStatusBar : public UIView {
    OBJC_INTERFACE(UIStatusBar)
public:
    UIStatusBar() = default;

    UIView* initWithFrame(CGRect frame) override;
    void layoutSubviews() override;
    // Takes the status bar's own items away and makes its background transparent,
    // leaving only what others added.
    void removeItems();

private:
    UIStatusBarItemView* signal_ = nullptr;
    UIStatusBarItemView* time_ = nullptr;
    UIStatusBarItemView* battery_ = nullptr;
};
