#include "uikit/UITouchDriver.h"

#include <utility>

#include "uikit/UIControl.h"
#include "uikit/UIEvent.h"
#include "uikit/UITableView.h"
#include "uikit/UITouch.h"

namespace {

// The one finger: its touch and event exist from touch-down to lift-off.
struct Finger {
    std::shared_ptr<UITouch> touch;
    std::shared_ptr<UIEvent> event;
    // The table whose scroll gesture follows the touch; none when the touch
    // began on a control or outside every table.
    std::weak_ptr<UITableView> table;
    bool delayed = false;    // the touch's view has not heard of it yet
    bool scrolling = false;  // the table took the touch over from its view
    CGPoint began;           // where the touch began, in the window's coordinates
};

Finger& finger() {
    static Finger current;
    return current;
}

// The nearest table around the view, unless an enabled control (which keeps
// its touches) comes first on the way up.
std::shared_ptr<UITableView> scrollingTableAround(UIView* view) {
    for (UIView* v = view; v; v = v->superview()) {
        if (v->isKindOfClass(UIControl::classObject()) && static_cast<UIControl*>(v)->isEnabled()) return nullptr;
        if (v->isKindOfClass(UITableView::classObject()))
            return std::static_pointer_cast<UITableView>(v->weak_from_this().lock());
    }
    return nullptr;
}

void deliver(const Finger& held, SEL selector) {
    UIResponder::sendTouches(held.touch->view(), selector, held.event->allTouches(), held.event.get());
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
    Finger& down = finger() = {};
    down.touch = touch;
    down.event = event;
    down.began = touch->location_;
    if (auto table = scrollingTableAround(hit)) {
        table->scrollGestureBegan(touch->locationInView(table.get()));
        down.table = table;
        down.delayed = table->delaysContentTouches() && table->isScrollEnabled();
    }
    if (!down.delayed) deliver(down, "touchesBegan:withEvent:");
    return hit;
}

void UITouchDriver::touchMove(UIView& root, CGPoint point) {
    // Held for the send: the view may end the sequence from inside it.
    Finger held = finger();
    if (!held.touch) return;
    root.layoutIfNeeded();
    held.touch->previousLocation_ = held.touch->location_;
    held.touch->location_ = root.convertPoint(point, nullptr);
    auto table = held.table.lock();
    if (table && table->scrollGestureMoved(held.touch->locationInView(table.get()))) {
        if (held.scrolling) return;
        finger().scrolling = true;
        held.touch->phase_ = UITouchPhaseCancelled;
        if (!held.delayed) deliver(held, "touchesCancelled:withEvent:");
        return;
    }
    // A delayed touch waits for its lift; one that scrolled a table that has
    // gone since is no one's any more.
    if (held.delayed || held.scrolling) return;
    held.touch->phase_ = UITouchPhaseMoved;
    deliver(held, "touchesMoved:withEvent:");
}

void UITouchDriver::touchUp(UIView& root, CGPoint point) {
    Finger held = std::exchange(finger(), {});
    if (!held.touch || held.scrolling) return;
    root.layoutIfNeeded();
    if (held.delayed) {
        // The view hears of the whole touch now, from where it began.
        held.touch->location_ = held.touch->previousLocation_ = held.began;
        held.touch->phase_ = UITouchPhaseBegan;
        deliver(held, "touchesBegan:withEvent:");
    }
    held.touch->previousLocation_ = held.touch->location_;
    held.touch->location_ = root.convertPoint(point, nullptr);
    held.touch->phase_ = UITouchPhaseEnded;
    deliver(held, "touchesEnded:withEvent:");
}

void UITouchDriver::touchCancel(UIView& root) {
    Finger held = std::exchange(finger(), {});
    // A view that never heard of the touch, or already heard it cancelled, hears nothing.
    if (!held.touch || held.delayed || held.scrolling) return;
    held.touch->phase_ = UITouchPhaseCancelled;
    deliver(held, "touchesCancelled:withEvent:");
}

bool UITouchDriver::isTouching() { return finger().touch != nullptr; }
