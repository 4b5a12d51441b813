#pragma once
#include <chrono>
#include <mutex>

// The live device's clock: seconds since the device started. A real clock runs
// with real time; a manual one stands still until moved. Either can be moved
// forward. Host processes keep the same clock from its start and its offset.
class DeviceClock {
public:
    explicit DeviceClock(bool manual);

    bool manual() const { return manual_; }
    std::chrono::steady_clock::time_point start() const { return start_; }
    // How far the clock was moved forward in all, in seconds.
    double offset() const;
    double now() const;
    // Moves the clock forward and gives the new offset.
    double advance(double seconds);

private:
    const bool manual_;
    const std::chrono::steady_clock::time_point start_;
    mutable std::mutex mutex_;
    double offset_ = 0;
};
