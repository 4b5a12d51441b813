#include "TableReporter.h"

#include <cstdio>

namespace {

double toNanoseconds(double value, benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond: return value;
    case benchmark::kMicrosecond: return value * 1e3;
    case benchmark::kMillisecond: return value * 1e6;
    case benchmark::kSecond: return value * 1e9;
    }
    return value;
}

std::string formatTime(double nanoseconds) {
    char text[32];
    if (nanoseconds >= 1e6)
        std::snprintf(text, sizeof text, "%.3f ms", nanoseconds / 1e6);
    else if (nanoseconds >= 1e4)
        std::snprintf(text, sizeof text, "%.2f us", nanoseconds / 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f ns", nanoseconds);
    return text;
}

std::string formatAllocations(double allocations) {
    if (allocations < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", allocations);
    return text;
}

}  // namespace

TableReporter::TableReporter(std::vector<std::string> rows, std::ostream& table, std::string measured,
                             std::string against)
    : ConsoleReporter(OO_Tabular),
      rows_(std::move(rows)),
      table_(table),
      measured_(std::move(measured)),
      against_(std::move(against)) {}

void TableReporter::ReportRuns(const std::vector<Run>& runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
        const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
        const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
        if (run.error_occurred || !(single || median)) continue;
        // CPU time: on a shared machine the wall clock also counts the time the
        // bench waited for the core. A row that times itself (manual time)
        // reports the CPU time of the work it timed.
        const bool manual = run.run_name.time_type == "manual_time";
        Measure measure{toNanoseconds(manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime(), run.time_unit)};
        if (auto counter = run.counters.find("allocs"); counter != run.counters.end())
            measure.allocations = counter->second.value;
        measures_[run.run_name.function_name] = measure;
    }
}

void TableReporter::Finalize() {
    ConsoleReporter::Finalize();
    char line[160];
    const std::string allocationsHead = "allocs/op " + measured_.substr(0, 1) + " / " + against_;
    std::snprintf(line, sizeof line, "%-24s %12s %12s %8s %16s\n", "row", measured_.c_str(),
                  against_.c_str(), "ratio", allocationsHead.c_str());
    table_ << line;
    for (const std::string& row : rows_) {
        auto measured = measures_.find(row + "/" + measured_), against = measures_.find(row + "/" + against_);
        if (measured == measures_.end() || against == measures_.end()) {
            std::snprintf(line, sizeof line, "%-24s %12s\n", row.c_str(), "not measured");
            table_ << line;
            continue;
        }
        const Measure& q = measured->second;
        const Measure& r = against->second;
        const std::string allocations = q.allocations < 0 && r.allocations < 0
                                            ? "-"
                                            : formatAllocations(q.allocations) + " / " + formatAllocations(r.allocations);
        std::snprintf(line, sizeof line, "%-24s %12s %12s %7.2fx %16s\n", row.c_str(), formatTime(q.nanoseconds).c_str(),
                      formatTime(r.nanoseconds).c_str(), q.nanoseconds / r.nanoseconds, allocations.c_str());
        table_ << line;
    }
    table_.flush();
}
