#pragma once
#include <vector>

#include "objc/NSObject.h"

class UITouch;

// A touch event: the touches of one sequence, from touch-down to lift-off.
class UIEvent : public NSObject {
    OBJC_INTERFACE(UIEvent)
public:
    UIEvent() = default;

    const std::vector<UITouch*>& allTouches() const { return touches_; }

private:
    friend class UITouchDriver;
    std::vector<UITouch*> touches_;  // owned by the driver for the sequence
};
