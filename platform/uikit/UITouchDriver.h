#pragma once
#include "uikit/UIView.h"

// What a host uses to put a finger on a view tree: the stand-in for the
// screen's touch input. There is one finger per process (the main thread's).
//
// Points are in the coordinates of `root`, the view tree as the host shows it.
// Each call first lays the tree out (layoutIfNeeded), so the frames it
// hit-tests are those the user sees. touchDown hit-tests from `root` and makes
// the view found the touch's view for the whole sequence; every phase then goes
// to that view through the runtime ("touchesBegan:withEvent:" and so on), and
// a view that does not handle a phase passes it along its responder chain.
// Nothing is delivered when the point misses `root` or lands on nothing that
// can be touched, or when the touch's view has gone since touch-down.
//
// A touch that begins in a table away from an enabled control is followed by
// the table's scroll gesture too, which may hold it back from its view or take
// it over (see UITableView): the phone's scroll views see such a touch before
// the views inside them do.
class UITouchDriver {
public:
    // Touch-down and lift-off at one point. Gives the view that the touch went
    // to, or null.
    static UIView* tap(UIView& root, CGPoint point);

    // A drag in steps. touchDown while a touch is down cancels that touch first.
    // touchMove, touchUp and touchCancel without a touch down do nothing.
    static UIView* touchDown(UIView& root, CGPoint point);
    static void touchMove(UIView& root, CGPoint point);
    static void touchUp(UIView& root, CGPoint point);
    static void touchCancel(UIView& root);

    // Whether a touch is down.
    static bool isTouching();
};
