#pragma once
#include <memory>

#include "coregraphics/CGGeometry.h"
#include "objc/NSObject.h"

class UIView;

enum UITouchPhase : long {
    UITouchPhaseBegan,
    UITouchPhaseMoved,
    UITouchPhaseStationary,
    UITouchPhaseEnded,
    UITouchPhaseCancelled,
};

// One finger on the screen, from touch-down to lift-off. The view it belongs to
// is the one hit-tested at touch-down; it keeps that view for the whole
// sequence, wherever the finger moves. Made and moved by UITouchDriver.
class UITouch : public NSObject {
    OBJC_INTERFACE(UITouch)
public:
    UITouch() = default;

    // The view hit at touch-down; null when there was none or it has gone since.
    UIView* view() const { return view_.lock().get(); }
    UITouchPhase phase() const { return phase_; }

    // Where the finger is, in the view's coordinates; in the coordinates of the
    // topmost view of the touched tree (the window) when `view` is null.
    CGPoint locationInView(UIView* view) const;
    // Where the finger was before its last move (at touch-down: where it is).
    CGPoint previousLocationInView(UIView* view) const;

private:
    friend class UITouchDriver;

    std::weak_ptr<UIView> view_;
    UITouchPhase phase_ = UITouchPhaseBegan;
    CGPoint location_;  // in window coordinates
    CGPoint previousLocation_;
};
