#pragma once
#include <mutex>

#include "BatteryController.h"
#include "DayRecorder.h"
#include "DeviceClock.h"
#include "DeviceEvents.h"
#include "ScreenServer.h"

// The device locked and left alone for a while, as a phone in a pocket: the
// screen goes dark, the clock moves on while no host's run loop fires a timer
// (the battery following its model all the same), and the device wakes. On
// waking each host fires every timer that fell due once, a repeating one then
// keeping its own schedule: so the bar shows its stale reading until its
// wake-up sample, and the status bar's clock catches up. The day's record
// keeps the span, with no sample in it.
class DeviceLock {
public:
    // The longest lock: a week, as the longest clock move.
    static constexpr double longest = 7 * 24 * 3600;

    // The device time the device went to sleep and woke (on a running clock
    // the clock reads a little further by the time every host woke).
    struct Span {
        double from = 0, until = 0;
    };

    DeviceLock(DeviceClock& clock, ScreenServer& screen, BatteryController& battery, DayRecorder& day,
               DeviceEvents& events);

    // Locks the device for `seconds` of device time and wakes it; returns once
    // every host has woken. Posts a screen event as the screen goes dark and
    // another as it shows again, then a lock event, a clock event and a day
    // event. LiveFailure clockMoveOutOfRange for a
    // span not above 0 or beyond `longest`; hostNotAnswering when a host did
    // not wake in time (the device woke all the same).
    Span lock(double seconds);

private:
    DeviceClock& clock_;
    ScreenServer& screen_;
    BatteryController& battery_;
    DayRecorder& day_;
    DeviceEvents& events_;
    std::mutex locking_;  // one lock at a time
};
