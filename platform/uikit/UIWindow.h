#pragma once
#include "uikit/UIView.h"

// The root of what an app shows on the screen: the view that is drawn and that
// touches are hit-tested from, as large as the screen, in screen points.
class UIWindow : public UIView {
    OBJC_INTERFACE(UIWindow)
public:
    UIWindow() = default;
};
