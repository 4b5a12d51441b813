/*
 * Converts a touch's current and previous positions from window coordinates, in which they are
 * stored, to those of a given view.
 */
#include "uikit/UITouch.h"

#include "uikit/UIView.h"

OBJC_IMPLEMENTATION(UITouch, NSObject)

namespace {

// The nullptr source stands for the window, whose origin counts as (0, 0).
CGPoint fromWindow(CGPoint point, UIView* view) { return view ? view->convertPointFromView(point, nullptr) : point; }

}  // namespace

CGPoint UITouch::locationInView(UIView* view) const { return fromWindow(location_, view); }

CGPoint UITouch::previousLocationInView(UIView* view) const { return fromWindow(previousLocation_, view); }
