#pragma once
#include <chrono>
#include <memory>
#include <vector>

#include "foundation/NSTimer.h"

// The main thread's run loop: it holds the scheduled timers and fires them when
// they come due. Its clock is real time (seconds since the loop was made) or a
// virtual clock that moves only when told to, for tests and fast-forward.
class NSRunLoop {
public:
    static NSRunLoop& mainRunLoop();

    void addTimer(std::shared_ptr<NSTimer> timer);
    // Seconds on the loop's clock.
    double now() const;

    // Switches to a virtual clock standing at the current time.
    void useVirtualClock();
    bool usesVirtualClock() const { return virtualNow_ >= 0; }

    // Runs the loop for the given time: on the real clock it sleeps between
    // timers; on the virtual clock it moves the clock forward at once. Either way
    // every timer due in that time fires, in the order of its fire dates, with the
    // clock standing at its fire date.
    void runForSeconds(double seconds);

    std::size_t timerCount() const;
    // Invalidates and drops every timer (a fresh loop for the next test).
    void reset();

private:
    NSRunLoop();
    std::shared_ptr<NSTimer> nextTimerDueBy(double date);

    std::chrono::steady_clock::time_point start_;
    double virtualNow_ = -1;  // negative: real clock
    std::vector<std::shared_ptr<NSTimer>> timers_;
};
