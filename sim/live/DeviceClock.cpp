/*
 * Works out each reading from a real start time, a rate and an offset, so nothing has to tick. The
 * methods take the mutex and share nowLocked(), which expects it held already.
 */
#include "DeviceClock.h"

#include <algorithm>
#include <limits>

DeviceClock::DeviceClock(double rate) : rate_(rate), start_(std::chrono::steady_clock::now()) {}

double DeviceClock::rate() const {
    std::lock_guard lock(mutex_);
    return rate_;
}

std::chrono::steady_clock::time_point DeviceClock::start() const {
    std::lock_guard lock(mutex_);
    return start_;
}

double DeviceClock::offset() const {
    std::lock_guard lock(mutex_);
    return offset_;
}

double DeviceClock::nowLocked() const {
    // At rate 60 with offset 100, two real seconds after start_ read 2 * 60 + 100 = 220.
    if (rate_ == manualRate) return offset_;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count() * rate_ + offset_;
}

double DeviceClock::now() const {
    std::lock_guard lock(mutex_);
    return nowLocked();
}

double DeviceClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    offset_ += seconds;
    return offset_;
}

void DeviceClock::setRate(double rate) {
    std::lock_guard lock(mutex_);
    // Must come before start_ and rate_ change, since the reading depends on both: ten real
    // seconds at rate 60 from offset 0 become offset 600.
    offset_ = nowLocked();
    start_ = std::chrono::steady_clock::now();
    rate_ = rate;
}

double DeviceClock::realSecondsUntil(double time) const {
    std::lock_guard lock(mutex_);
    if (rate_ == manualRate) return std::numeric_limits<double>::infinity();
    // The manual case has returned above, so this does not divide by 0. At rate 60, a clock
    // reading 100 reaches 400 in 5 real seconds.
    return std::max(0.0, (time - nowLocked()) / rate_);
}

WallClock DeviceClock::wallClock() const {
    std::lock_guard lock(mutex_);
    return wallClock_;
}

void DeviceClock::setWallClock(const WallClock& clock) {
    std::lock_guard lock(mutex_);
    wallClock_ = clock;
}
