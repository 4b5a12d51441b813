#include "uikit/UIStatusBarItemView.h"

OBJC_IMPLEMENTATION(UIStatusBarItemView, UIView)

UIStatusBarItemView* UIStatusBarItemView::initWithKind(Kind kind) {
    if (!UIView::init()) return nullptr;
    kind_ = kind;
    return this;
}
