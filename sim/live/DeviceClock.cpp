#include "DeviceClock.h"

DeviceClock::DeviceClock(bool manual) : manual_(manual), start_(std::chrono::steady_clock::now()) {}

double DeviceClock::offset() const {
    std::lock_guard lock(mutex_);
    return offset_;
}

double DeviceClock::now() const {
    const double elapsed =
        manual_ ? 0.0 : std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    return elapsed + offset();
}

double DeviceClock::advance(double seconds) {
    std::lock_guard lock(mutex_);
    offset_ += seconds;
    return offset_;
}
