#include "TableReporter.h"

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

}  // namespace

TableReporter::TableReporter(std::vector<std::string> rows, std::ostream& table, std::string measured,
                             std::string against)
    : ConsoleReporter(OO_Tabular),
      rows_(std::move(rows), RowTable::Unit::nanoseconds, std::move(measured), std::move(against)),
      table_(table) {}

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
        RowTable::Measure measure{
            toNanoseconds(manual ? run.GetAdjustedRealTime() : run.GetAdjustedCPUTime(), run.time_unit)};
        if (auto counter = run.counters.find("allocs"); counter != run.counters.end())
            measure.allocations = counter->second.value;
        rows_.set(run.run_name.function_name, measure);
    }
}

void TableReporter::Finalize() {
    ConsoleReporter::Finalize();
    rows_.print(table_);
}
