#pragma once
#include <memory>
#include <string>

#include "objc/NSObject.h"

// A timer that sends an action to its target. The timer holds its target; a
// scheduled timer is held by the run loop until it is invalidated.
class NSTimer : public NSObject {
    OBJC_INTERFACE(NSTimer)
public:
    NSTimer() = default;

    // Makes a timer and adds it to the main run loop, to fire `interval` seconds
    // from now (and every `interval` seconds after, when it repeats). The action
    // is sent without arguments when the selector has no colon, and with the
    // timer as its one argument otherwise.
    static std::shared_ptr<NSTimer> scheduledTimerWithTimeInterval(double interval, std::shared_ptr<NSObject> target,
                                                                   SEL selector, std::shared_ptr<NSObject> userInfo,
                                                                   bool repeats);

    void fire();
    void invalidate();
    bool isValid() const { return valid_; }
    double timeInterval() const { return interval_; }
    bool repeats() const { return repeats_; }
    // When the timer fires next, in seconds on the run loop's clock.
    double fireDate() const { return fireDate_; }
    void setFireDate(double date) { fireDate_ = date; }
    NSObject* target() const { return target_.get(); }
    const std::string& selector() const { return selector_; }
    NSObject* userInfo() const { return userInfo_.get(); }

private:
    double interval_ = 0;
    std::shared_ptr<NSObject> target_;
    std::string selector_;
    std::shared_ptr<NSObject> userInfo_;
    bool repeats_ = false;
    bool valid_ = true;
    double fireDate_ = 0;
};
