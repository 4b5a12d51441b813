#pragma once
#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "BatteryModel.h"
#include "DayRecord.h"

// The day as the live device lives it, kept for its chart (DayChart): the
// battery's true charge, from each model the battery followed and when, and
// each process's bar as its host tells of it: every run of its sampling timer
// (a sample, at the device time the host's clock read then), and every
// report of the bar after a run-loop turn that changed it (a repaint when it
// was drawn again, at the time of that turn). The times are the hosts' own,
// so a repaint for any cause (a sample, a turned screen) stands where it was.
// And the spans the device slept through (a lock), shaded on the chart.
//
// Only the last `kept` seconds of device time are kept, so a device that runs
// for weeks keeps a bounded record. Thread-safe.
class DayRecorder {
public:
    static constexpr double kept = 7 * 24 * 3600;

    // From device time `time` the battery follows `model` (a fixed charge is
    // a held model); none: no simulated battery, no charge to draw.
    void batteryFrom(double time, std::optional<BatteryModel> model);
    // A process's host reported its bar at device time `time`: its reading,
    // how often it was drawn and its width in points. True when it was
    // drawn again (a repaint), or first seen.
    bool barReported(const std::string& process, pid_t pid, double time, double reading, std::uint64_t drawCount,
                     double width);
    // A process's bar sampled the battery at device time `time`, its reading
    // after it being `reading`. Nothing for a bar not reported yet.
    void barSampled(const std::string& process, pid_t pid, double time, double reading);
    // The process's bar is gone (the process ended, or the bar was taken away).
    void barGone(const std::string& process, double time);
    // The device was locked from device time `from` until it woke at `until`.
    void locked(double from, double until);

    // The record from device time `begin` (or the oldest kept) to `end`; its
    // clock is for the caller to set.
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
        std::uint64_t drawCount = 0;
        std::vector<DayRecord::Sample> samples;
        std::vector<DayRecord::Repaint> repaints;
    };

    // The bar of that process that is there now; null when there is none.
    Life* current(const std::string& process, pid_t pid);
    // Drops what ended before the kept span.
    void forget(double now);

    mutable std::mutex mutex_;
    std::vector<BatteryStretch> battery_;
    std::vector<Life> lives_;
    std::vector<DayRecord::Span> locks_;  // in time order
};
