#pragma once
#include <sys/types.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "HostMessages.h"

// The level bar in a running process, as its host last reported it.
struct BarReport {
    std::string process;
    pid_t pid = 0;
    bool shown = false;  // false while the process's window has no bar
    double reading = 0;
    std::uint64_t drawCount = 0;
    double x = 0, y = 0, width = 0, height = 0;  // its frame, in screen points
};

// Each running process's level bar, by process, in the order they first
// reported one. Thread-safe: the host connections' threads report.
class BarRegistry {
public:
    // The host of `process` reported its bar; the report as kept.
    BarReport reported(const std::string& process, pid_t pid, const HostMessages::Bar& bar);
    // The process ended: its bar goes with it.
    void remove(const std::string& process);
    std::vector<BarReport> all() const;

private:
    mutable std::mutex mutex_;
    std::vector<BarReport> bars_;
};
