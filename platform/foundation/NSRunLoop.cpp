#include "foundation/NSRunLoop.h"

#include <algorithm>
#include <cmath>
#include <thread>

NSRunLoop::NSRunLoop() : start_(std::chrono::steady_clock::now()) {}

NSRunLoop& NSRunLoop::mainRunLoop() {
    static NSRunLoop loop;
    return loop;
}

void NSRunLoop::addTimer(std::shared_ptr<NSTimer> timer) {
    timer->setFireDate(now() + timer->timeInterval());
    timers_.push_back(std::move(timer));
}

double NSRunLoop::now() const {
    if (usesVirtualClock()) return virtualNow_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
}

void NSRunLoop::useVirtualClock() {
    if (!usesVirtualClock()) virtualNow_ = now();
}

std::shared_ptr<NSTimer> NSRunLoop::nextTimerDueBy(double date) {
    std::erase_if(timers_, [](const auto& timer) { return !timer->isValid(); });
    auto next = std::min_element(timers_.begin(), timers_.end(),
                                 [](const auto& a, const auto& b) { return a->fireDate() < b->fireDate(); });
    if (next == timers_.end() || (*next)->fireDate() > date) return nullptr;
    return *next;
}

void NSRunLoop::runForSeconds(double seconds) {
    const double end = now() + seconds;
    while (auto timer = nextTimerDueBy(end)) {
        const double due = timer->fireDate();
        if (usesVirtualClock())
            virtualNow_ = std::max(virtualNow_, due);
        else if (due > now())
            std::this_thread::sleep_for(std::chrono::duration<double>(due - now()));
        if (timer->repeats()) {
            // A late timer skips the firings it missed, as the platform's does.
            double next = due + timer->timeInterval();
            if (next <= now()) next = due + std::ceil((now() - due) / timer->timeInterval()) * timer->timeInterval();
            timer->setFireDate(next);
        }
        timer->fire();
    }
    if (usesVirtualClock())
        virtualNow_ = std::max(virtualNow_, end);
    else if (end > now())
        std::this_thread::sleep_for(std::chrono::duration<double>(end - now()));
}

std::size_t NSRunLoop::timerCount() const {
    return std::count_if(timers_.begin(), timers_.end(), [](const auto& timer) { return timer->isValid(); });
}

void NSRunLoop::reset() {
    for (auto& timer : timers_) timer->invalidate();
    timers_.clear();
}
