/*
 * Passes each touch phase one step along the responder chain. The four default handlers differ
 * only in the selector they give sendTouches, which has to match an entry in the method table
 * below. Each responder that keeps the default repeats the step with the same touches and event,
 * until an override handles them or the chain ends.
 */
#include "uikit/UIResponder.h"

OBJC_IMPLEMENTATION(UIResponder, NSObject,
                    {"touchesBegan:withEvent:", objc::method<&UIResponder::touchesBegan>()},
                    {"touchesMoved:withEvent:", objc::method<&UIResponder::touchesMoved>()},
                    {"touchesEnded:withEvent:", objc::method<&UIResponder::touchesEnded>()},
                    {"touchesCancelled:withEvent:", objc::method<&UIResponder::touchesCancelled>()})

void UIResponder::sendTouches(UIResponder* receiver, SEL selector, const std::vector<UITouch*>& touches,
                              UIEvent* event) {
    if (!receiver) return;
    // Dispatching by selector, not by a direct virtual call, lets a replaced table entry take
    // effect at every step of the chain.
    objc_msgSend<void, const std::vector<UITouch*>&, UIEvent*>(receiver, selector, touches, event);
}

void UIResponder::touchesBegan(const std::vector<UITouch*>& touches, UIEvent* event) {
    sendTouches(nextResponder(), "touchesBegan:withEvent:", touches, event);
}

void UIResponder::touchesMoved(const std::vector<UITouch*>& touches, UIEvent* event) {
    sendTouches(nextResponder(), "touchesMoved:withEvent:", touches, event);
}

void UIResponder::touchesEnded(const std::vector<UITouch*>& touches, UIEvent* event) {
    sendTouches(nextResponder(), "touchesEnded:withEvent:", touches, event);
}

void UIResponder::touchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event) {
    sendTouches(nextResponder(), "touchesCancelled:withEvent:", touches, event);
}
