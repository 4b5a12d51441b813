#pragma once
#include <memory>
#include <string>
#include <vector>

#include "uikit/UIView.h"

using UIControlEvents = unsigned long;
enum : UIControlEvents {
    UIControlEventTouchDown = 1 << 0,
    UIControlEventTouchDownRepeat = 1 << 1,
    UIControlEventTouchDragInside = 1 << 2,
    UIControlEventTouchDragOutside = 1 << 3,
    UIControlEventTouchDragEnter = 1 << 4,
    UIControlEventTouchDragExit = 1 << 5,
    UIControlEventTouchUpInside = 1 << 6,
    UIControlEventTouchUpOutside = 1 << 7,
    UIControlEventTouchCancel = 1 << 8,
    UIControlEventValueChanged = 1 << 12,
    UIControlEventAllEvents = 0xFFFFFFFF,
};

// A view that turns touches into target-action events.
//
// Targets are not owned: a target made by alloc is held weakly and skipped once
// it has gone; any other target is held as a plain pointer and must outlive its
// registration. A null target stands for the first responder up the chain from
// the control (the control, its superview, …) whose class answers the action.
// Actions are sent through the runtime: with the control as their one
// argument (objc_msgSend<void, id>) when the selector text ends in ':', without
// arguments otherwise.
//
// A touch sequence on an enabled control, as the control sees it:
//   touch-down  beginTrackingWithTouch, then TouchDown
//   move        continueTrackingWithTouch (while tracking), then TouchDragInside
//               or TouchDragOutside, with TouchDragEnter / TouchDragExit when the
//               finger crossed the bounds
//   lift-off    endTrackingWithTouch (while tracking), then TouchUpInside or
//               TouchUpOutside
//   cancel      cancelTrackingWithEvent, then TouchCancel
// The control handles every phase itself and passes none on; a disabled
// control passes them all on, as a plain view does.
class UIControl : public UIView {
    OBJC_INTERFACE(UIControl)
public:
    UIControl() = default;

    // Adds (target, action) for the events; the same pair added again widens its
    // events. A null or empty action is ignored.
    void addTarget(NSObject* target, SEL action, UIControlEvents events);
    // Removes the events from the pairs of that target (every target when null)
    // and that action (every action when null); a pair left without events goes.
    void removeTarget(NSObject* target, SEL action, UIControlEvents events);
    // The targets with at least one pair, each once, in the order first added;
    // gone targets are left out.
    std::vector<NSObject*> allTargets() const;
    // The events of every pair, or'ed.
    UIControlEvents allControlEvents() const;
    // The actions of the target's pairs that include one of the events, in the
    // order added.
    std::vector<std::string> actionsForTarget(NSObject* target, UIControlEvents events) const;

    // Sends the action of every pair whose events meet the mask, in the order
    // the pairs were added. Pairs added or removed by an action take effect
    // from the next call.
    void sendActionsForControlEvents(UIControlEvents events);
    // Sends one action to a target (resolving a null target along the responder
    // chain) with this control as sender.
    void sendAction(SEL action, NSObject* target);

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    // On while a touch that began on the control is inside it.
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    // The tracking steps a subclass overrides; the defaults keep tracking and do
    // nothing else. Returning false stops continueTracking calls for the rest of
    // the sequence (the lift-off events are still sent).
    virtual bool beginTrackingWithTouch(UITouch* touch, UIEvent* event) { return true; }
    virtual bool continueTrackingWithTouch(UITouch* touch, UIEvent* event) { return true; }
    virtual void endTrackingWithTouch(UITouch* touch, UIEvent* event) {}
    virtual void cancelTrackingWithEvent(UIEvent* event) {}

    void touchesBegan(const std::vector<UITouch*>& touches, UIEvent* event) override;
    void touchesMoved(const std::vector<UITouch*>& touches, UIEvent* event) override;
    void touchesEnded(const std::vector<UITouch*>& touches, UIEvent* event) override;
    void touchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event) override;

private:
    struct TargetAction {
        NSObject* target;                // null: the responder chain
        std::weak_ptr<NSObject> watch;   // set when the target is shared-owned
        bool watched;
        std::string action;
        UIControlEvents events;

        bool gone() const { return watched && watch.expired(); }
    };

    bool endTouch(UITouch* touch, UIEvent* event);

    std::vector<TargetAction> targetActions_;
    bool enabled_ = true;
    bool highlighted_ = false;
    bool tracking_ = false;
    bool touchInside_ = false;
    bool touchActive_ = false;  // a touch sequence began here and has not ended
};
