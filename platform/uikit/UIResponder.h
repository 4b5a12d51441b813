#pragma once
#include <vector>

#include "objc/NSObject.h"

class UITouch;
class UIEvent;

// Something that can receive touches. A responder that does not handle a touch
// phase itself passes it to its next responder (for a view, its superview), so
// a touch that the view under the finger ignores reaches the views around it.
//
// The touch handlers are sent through the runtime ("touchesBegan:withEvent:"
// and its three siblings, each taking the touches and the event), so they can
// be hooked; the C++ virtuals are the defaults behind those entries. An
// override that handles the touches does not call the base; one that only
// watches them calls it to pass them on.
class UIResponder : public NSObject {
    OBJC_INTERFACE(UIResponder)
public:
    UIResponder() = default;

    // The next responder in the chain; null at its end, where touches are dropped.
    virtual UIResponder* nextResponder() const { return nullptr; }

    virtual void touchesBegan(const std::vector<UITouch*>& touches, UIEvent* event);
    virtual void touchesMoved(const std::vector<UITouch*>& touches, UIEvent* event);
    virtual void touchesEnded(const std::vector<UITouch*>& touches, UIEvent* event);
    virtual void touchesCancelled(const std::vector<UITouch*>& touches, UIEvent* event);

    // Sends one of the four touch messages through the method table; `selector`
    // is the message's text, "touchesBegan:withEvent:" and so on. Null
    // receivers are skipped.
    static void sendTouches(UIResponder* receiver, SEL selector, const std::vector<UITouch*>& touches,
                            UIEvent* event);
};
