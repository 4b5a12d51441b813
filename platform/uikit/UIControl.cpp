/*
 * Turns a touch sequence into control events and sends each event to the registered target-action
 * pairs. touchesBegan opens a sequence by setting touchActive_; the move, end and cancel handlers
 * act only while that flag is set and otherwise defer to UIView. Each phase updates the flags and
 * highlight, runs the tracking hook, then calls sendActionsForControlEvents, which filters the
 * pairs by mask and passes them to sendAction.
 */
#include "uikit/UIControl.h"

#include <algorithm>

#include "uikit/UITouch.h"

OBJC_IMPLEMENTATION(UIControl, UIView)

void UIControl::addTarget(NSObject* target, SEL action, UIControlEvents events) {
    if (!action || !*action) return;
    // A gone pair never matches, so a new object at a dead target's address gets a pair of its
    // own.
    for (TargetAction& pair : targetActions_)
        if (pair.target == target && !pair.gone() && pair.action == action) {
            pair.events |= events;
            return;
        }
    // An object no shared_ptr owns gives an expired weak pointer here; watched then stays false
    // and the pair relies on the plain pointer.
    std::weak_ptr<NSObject> watch = target ? target->weak_from_this() : std::weak_ptr<NSObject>();
    const bool watched = !watch.expired();
    targetActions_.push_back({target, std::move(watch), watched, action, events});
}

void UIControl::removeTarget(NSObject* target, SEL action, UIControlEvents events) {
    for (TargetAction& pair : targetActions_)
        if ((!target || pair.target == target) && (!action || pair.action == action)) pair.events &= ~events;
    // Also sweeps out pairs whose target has gone, whatever the arguments. A pair with events 65
    // (TouchDown and TouchUpInside) that loses 64 keeps 1 and stays.
    std::erase_if(targetActions_, [](const TargetAction& pair) { return pair.events == 0 || pair.gone(); });
}

std::vector<NSObject*> UIControl::allTargets() const {
    std::vector<NSObject*> targets;
    for (const TargetAction& pair : targetActions_)
        if (!pair.gone() && std::find(targets.begin(), targets.end(), pair.target) == targets.end())
            targets.push_back(pair.target);
    return targets;
}

UIControlEvents UIControl::allControlEvents() const {
    UIControlEvents events = 0;
    for (const TargetAction& pair : targetActions_)
        if (!pair.gone()) events |= pair.events;
    return events;
}

std::vector<std::string> UIControl::actionsForTarget(NSObject* target, UIControlEvents events) const {
    std::vector<std::string> actions;
    for (const TargetAction& pair : targetActions_)
        if (pair.target == target && !pair.gone() && (pair.events & events)) actions.push_back(pair.action);
    return actions;
}

void UIControl::sendActionsForControlEvents(UIControlEvents events) {
    // Copy: an action may add or remove pairs. Held: an action may drop the
    // control's last other owner while its sends go on.
    const auto pairs = targetActions_;
    // Null when no shared_ptr owns the control; the sends then run without this hold.
    const auto self = weak_from_this().lock();
    for (const TargetAction& pair : pairs) {
        if (!(pair.events & events)) continue;
        // Held for the send, so an action can drop the last other reference.
        std::shared_ptr<NSObject> held = pair.watch.lock();
        // An unwatched pair also locks to null, so only watched ones are skipped.
        if (pair.watched && !held) continue;
        sendAction(pair.action.c_str(), pair.target);
    }
}

void UIControl::sendAction(SEL action, NSObject* target) {
    if (!target) {
        for (UIResponder* responder = this; responder; responder = responder->nextResponder())
            if (responder->respondsToSelector(action)) {
                target = responder;
                break;
            }
        // No responder answers the action, so it is dropped silently.
        if (!target) return;
    }
    const std::string_view text(action);
    if (!text.empty() && text.back() == ':')
        objc_msgSend<void, id>(target, action, this);
    else
        objc_msgSend<void>(target, action);
}

void UIControl::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    setNeedsDisplay();
}

void UIControl::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    setNeedsDisplay();
}

void UIControl::touchesBegan(const std::vector<UITouch*>& touches, UIEvent* event) {
    if (!enabled_ || touches.empty()) return UIView::touchesBegan(touches, event);
    UITouch* touch = touches.front();
    touchActive_ = true;
    touchInside_ = true;
    setHighlighted(true);
    // The hook runs with touchInside_ already true; its result decides only the later tracking
    // calls, as TouchDown is sent either way.
    tracking_ = beginTrackingWithTouch(touch, event);
    sendActionsForControlEvents(UIControlEventTouchDown);
}

void UIControl::touchesMoved(const std::vector<UITouch*>& touches, UIEvent* event) {
    // Tests touchActive_, not enabled_: a control disabled in mid-sequence still sees it through.
    if (!touchActive_) return UIView::touchesMoved(touches, event);
    if (touches.empty()) return;
    UITouch* touch = touches.front();
    const bool wasInside = touchInside_;
    touchInside_ = pointInside(touch->locationInView(this), event);
    setHighlighted(touchInside_);
    if (tracking_) tracking_ = continueTrackingWithTouch(touch, event);
    // Both events go out in one mask: a move that leaves the bounds sends 8 | 32 = 40, so a pair
    // registered for both is called once.
    UIControlEvents events = touchInside_ ? UIControlEventTouchDragInside : UIControlEventTouchDragOutside;
    if (touchInside_ != wasInside) events |= touchInside_ ? UIControlEventTouchDragEnter : UIControlEventTouchDragExit;
    sendActionsForControlEvents(events);
}

void UIControl::touchesEnded(const std::vector<UITouch*>& touches, UIEvent* event) {
    if (!touchActive_) return UIView::touchesEnded(touches, event);
    if (touches.empty()) return;
    const bool inside = endTouch(touches.front(), event);
    sendActionsForControlEvents(inside ? UIControlEventTouchUpInside : UIControlEventTouchUpOutside);
}

void UIControl::touchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event) {
    if (!touchActive_) return UIView::touchesCancelled(touches, event);
    // State is cleared before the hook and the actions run, so they find the control at rest.
    touchActive_ = false;
    tracking_ = false;
    touchInside_ = false;
    setHighlighted(false);
    cancelTrackingWithEvent(event);
    sendActionsForControlEvents(UIControlEventTouchCancel);
}

// Ends the sequence and says whether the finger lifted inside the control.
bool UIControl::endTouch(UITouch* touch, UIEvent* event) {
    // Tested afresh, since the finger may lift away from its last reported position.
    touchInside_ = pointInside(touch->locationInView(this), event);
    const bool wasTracking = tracking_;
    touchActive_ = false;
    tracking_ = false;
    setHighlighted(false);
    if (wasTracking) endTrackingWithTouch(touch, event);
    // touchInside_ is kept until endTrackingWithTouch has run, so an override can still read
    // isTouchInside.
    const bool inside = touchInside_;
    touchInside_ = false;
    return inside;
}
