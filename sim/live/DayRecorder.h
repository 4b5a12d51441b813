#pragma once
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "BatteryModel.h"
#include "DayRecord.h"
#include "WallClock.h"

// The live device's day as it runs, kept for its chart (DayChart): the
// battery's true charge, from each model the battery ran and when, and each
// process's bar, from what its host reports of it (the "bar" message).
//
// A host reports its bar after a run-loop turn that changed it, so a report
// tells of a repaint but not of the sampling timer's runs that changed
// nothing. Those are worked out: the bar samples when it is made and every
// `samplingInterval` of device time after, so its samples lie on that grid
// from its first report, each reading what the bar last showed by then. A
// repaint is put on the grid too, at the last sample at or before its report
// (the report comes at the end of the turn that drew it). A lock holds the
// samples back as the run loop holds the timer back: none while the device
// sleeps, one at its wake when any fell due then, and on along the grid.
//
// Only the last `kept` seconds of device time are kept, so a device that runs
// for weeks keeps a bounded record. Thread-safe.
class DayRecorder {
public:
    static constexpr double samplingInterval = 300;
    static constexpr double kept = 7 * 24 * 3600;

    explicit DayRecorder(const WallClock& clock) : clock_(clock) {}

    // From device time `time` the battery follows `model` (a fixed charge is
    // a held model); none: no simulated battery, no charge to draw.
    void batteryFrom(double time, std::optional<BatteryModel> model);
    // A process's host reported its bar at device time `time`: its reading,
    // how often it was drawn and its width in points. True when it was
    // drawn again (a repaint), or first seen.
    bool barReported(const std::string& process, pid_t pid, double time, double reading, std::uint64_t drawCount,
                     double width);
    // The process's bar is gone (the process ended, or the bar was taken away).
    void barGone(const std::string& process, double time);
    // The device was locked from device time `from` until it woke at `until`.
    void locked(double from, double until);

    // The record from device time `begin` (or the oldest kept) to `end`.
    DayRecord record(double begin, double end) const;

private:
    struct BatteryStretch {
        double begin = 0, end = 0;  // end: infinity while it runs
        std::optional<BatteryModel> model;
    };
    struct Life {
        std::string process;
        pid_t pid = 0;
        double begin = 0, end = 0;  // end: infinity while the bar is there
        double firstReading = 0;
        std::uint64_t drawCount = 0;
        std::vector<DayRecord::Repaint> repaints;
    };

    // The sample times of a bar made at `begin`, after it and up to `end`; under the lock.
    std::vector<double> sampleTimes(double begin, double end) const;
    // The last sample time at or before `time` of a bar made at `begin`; under the lock.
    double sampleAtOrBefore(double begin, double time) const;
    // Drops what ended before the kept span.
    void forget(double now);

    const WallClock clock_;
    mutable std::mutex mutex_;
    std::vector<BatteryStretch> battery_;
    std::vector<Life> lives_;
    std::vector<DayRecord::Span> locks_;  // in time order
};
