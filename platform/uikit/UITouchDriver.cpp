#include "uikit/UITouchDriver.h"

#include <utility>

#include "uikit/UIEvent.h"
#include "uikit/UITouch.h"

namespace {

// The one finger: its touch and event exist from touch-down to lift-off.
struct Finger {
    std::shared_ptr<UITouch> touch;
    std::shared_ptr<UIEvent> event;
};

Finger& finger() {
    static Finger current;
    return current;
}

}  // namespace

UIView* UITouchDriver::tap(UIView& root, CGPoint point) {
    UIView* view = touchDown(root, point);
    touchUp(root, point);
    return view;
}

UIView* UITouchDriver::touchDown(UIView& root, CGPoint point) {
    if (isTouching()) touchCancel(root);
    root.layoutIfNeeded();
    auto event = UIEvent::alloc();
    UIView* hit = root.hitTest(point, event.get());
    if (!hit) return nullptr;
    auto touch = UITouch::alloc();
    // Views are made by alloc, so each is held by a shared_ptr.
    touch->view_ = std::static_pointer_cast<UIView>(hit->weak_from_this().lock());
    touch->phase_ = UITouchPhaseBegan;
    touch->location_ = touch->previousLocation_ = root.convertPoint(point, nullptr);
    event->touches_ = {touch.get()};
    finger() = {touch, event};
    UIResponder::sendTouches(hit, "touchesBegan:withEvent:", event->allTouches(), event.get());
    return hit;
}

void UITouchDriver::touchMove(UIView& root, CGPoint point) {
    // Held for the send: the view may end the sequence from inside it.
    Finger held = finger();
    if (!held.touch) return;
    root.layoutIfNeeded();
    held.touch->phase_ = UITouchPhaseMoved;
    held.touch->previousLocation_ = held.touch->location_;
    held.touch->location_ = root.convertPoint(point, nullptr);
    UIResponder::sendTouches(held.touch->view(), "touchesMoved:withEvent:", held.event->allTouches(),
                             held.event.get());
}

void UITouchDriver::touchUp(UIView& root, CGPoint point) {
    Finger held = std::exchange(finger(), {});
    if (!held.touch) return;
    root.layoutIfNeeded();
    held.touch->phase_ = UITouchPhaseEnded;
    held.touch->previousLocation_ = held.touch->location_;
    held.touch->location_ = root.convertPoint(point, nullptr);
    UIResponder::sendTouches(held.touch->view(), "touchesEnded:withEvent:", held.event->allTouches(),
                             held.event.get());
}

void UITouchDriver::touchCancel(UIView& root) {
    Finger held = std::exchange(finger(), {});
    if (!held.touch) return;
    held.touch->phase_ = UITouchPhaseCancelled;
    UIResponder::sendTouches(held.touch->view(), "touchesCancelled:withEvent:", held.event->allTouches(),
                             held.event.get());
}

bool UITouchDriver::isTouching() { return finger().touch != nullptr; }
