#pragma once
#include <chrono>
#include <mutex>

#include "WallClock.h"

// The live device's clock: seconds since the device started. A running clock
// moves `rate` device seconds each real second (1: real time, 60: an hour a
// minute); a manual one (rate 0) stands still until moved. Either can be moved
// forward, and its rate changed while it runs. Host processes keep the same
// clock from its start, its offset and its rate. Beside it, the device's time
// of day (a WallClock: the date at device time 0 and the offset from UTC),
// which can be set anew.
class DeviceClock {
public:
    static constexpr double manualRate = 0;
    // The fastest rate: a day in 24 real seconds.
    static constexpr double fastestRate = 3600;

    explicit DeviceClock(double rate);

    bool manual() const { return rate() == manualRate; }
    double rate() const;
    // The real time from which the clock counts now, and its reading then.
    std::chrono::steady_clock::time_point start() const;
    double offset() const;
    double now() const;
    // Moves the clock forward and gives the new offset.
    double advance(double seconds);
    // Runs at `rate` from now on. The clock starts counting again from now
    // with its reading as the offset, so it reads on without a jump.
    void setRate(double rate);
    // Real seconds until the clock reads `time` (0 when it does already);
    // infinity on a manual clock.
    double realSecondsUntil(double time) const;

    WallClock wallClock() const;
    void setWallClock(const WallClock& clock);

private:
    double nowLocked() const;

    mutable std::mutex mutex_;
    double rate_;
    std::chrono::steady_clock::time_point start_;
    double offset_ = 0;
    WallClock wallClock_;
};
