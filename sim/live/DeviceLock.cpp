/*
 * Takes the device through one sleep: screen dark, span recorded, hosts asleep for the duration,
 * screen back on, then the events. A host's failure is held back until all of that is done, so the
 * caller gets the exception from a device that is awake and whose watchers know it.
 */
#include "DeviceLock.h"

#include <cmath>
#include <string>

#include "LiveFailure.h"

DeviceLock::DeviceLock(DeviceClock& clock, ScreenServer& screen, BatteryController& battery, DayRecorder& day,
                       DeviceEvents& events)
    : clock_(clock), screen_(screen), battery_(battery), day_(day), events_(events) {}

DeviceLock::Span DeviceLock::lock(double seconds) {
    // NaN would pass both comparisons, so isfinite() has to refuse it. Exactly 604800 seconds is
    // still accepted.
    if (!std::isfinite(seconds) || seconds <= 0 || seconds > longest)
        throw LiveFailure(LiveFailure::Kind::clockMoveOutOfRange,
                          "the device is locked for more than 0 and at most " + std::to_string(int(longest)) +
                              " seconds at a time");
    std::lock_guard lock(locking_);
    const Span span{clock_.now(), clock_.now() + seconds};
    screen_.sleep();
    // Before the hosts wake: their wake-up samples are reported as they do.
    day_.locked(span.from, span.until);
    std::string failures;
    try {
        // Errors of several hosts are joined with "; " into one message.
        for (const auto& reply : battery_.sleepFor(seconds))
            if (!reply.error.empty()) failures += (failures.empty() ? "" : "; ") + reply.error;
    } catch (const DeviceError& e) {
        failures = e.what();
    }
    screen_.wake();
    // Read anew after waking, since a running clock may have passed span.until.
    const double now = clock_.now();
    events_.post(LockEvent{span.from, span.until});
    events_.post(ClockEvent{.clock = now});
    events_.post(DayEvent{now});
    if (!failures.empty()) throw LiveFailure(LiveFailure::Kind::hostNotAnswering, "the device woke, but " + failures);
    return span;
}
