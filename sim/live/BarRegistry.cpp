/*
 * Keeps one report per process under a lock. A new report overwrites the process's old one in
 * place, so the order holds, and all() gives a copy that later reports do not change.
 */
#include "BarRegistry.h"

#include <algorithm>

BarReport BarRegistry::reported(const std::string& process, pid_t pid, const HostMessages::Bar& bar) {
    BarReport report{process, pid};
    // For a hidden bar only process and pid are filled in; its reading and frame stay 0.
    if (bar.shown) report = {process, pid, true, bar.reading, bar.drawCount, bar.x, bar.y, bar.width, bar.height};
    std::lock_guard lock(mutex_);
    auto known = std::find_if(bars_.begin(), bars_.end(), [&](const BarReport& kept) { return kept.process == process; });
    if (known != bars_.end()) *known = report;
    else bars_.push_back(report);
    return report;
}

void BarRegistry::remove(const std::string& process) {
    std::lock_guard lock(mutex_);
    std::erase_if(bars_, [&](const BarReport& kept) { return kept.process == process; });
}

std::vector<BarReport> BarRegistry::all() const {
    std::lock_guard lock(mutex_);
    return bars_;
}
