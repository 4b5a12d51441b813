#include "foundation/NSTimer.h"

#include "foundation/NSRunLoop.h"

OBJC_IMPLEMENTATION(NSTimer, NSObject)

std::shared_ptr<NSTimer> NSTimer::scheduledTimerWithTimeInterval(double interval, std::shared_ptr<NSObject> target,
                                                                 SEL selector, std::shared_ptr<NSObject> userInfo,
                                                                 bool repeats) {
    auto timer = NSTimer::alloc();
    // The platform does not accept intervals below a tenth of a millisecond.
    timer->interval_ = interval > 0.0001 ? interval : 0.0001;
    timer->target_ = std::move(target);
    timer->selector_ = selector;
    timer->userInfo_ = std::move(userInfo);
    timer->repeats_ = repeats;
    NSRunLoop::mainRunLoop().addTimer(timer);
    return timer;
}

void NSTimer::fire() {
    if (!valid_) return;
    // Keep the target alive for the send even if the action invalidates the timer.
    std::shared_ptr<NSObject> target = target_;
    if (selector_.back() == ':')
        objc_msgSend<void, id>(target.get(), selector_.c_str(), this);
    else
        objc_msgSend<void>(target.get(), selector_.c_str());
    if (!repeats_) invalidate();
}

void NSTimer::invalidate() {
    if (!valid_) return;
    valid_ = false;
    target_.reset();
    userInfo_.reset();
}
