#pragma once
#include <benchmark/benchmark.h>

#include <map>
#include <ostream>
#include <string>
#include <vector>

// Google Benchmark's console report, plus a table at the end with one line per
// row: the time of the measured side (with Quorvel), the time of the side it is
// measured against (the raw work), their ratio, and the allocations per
// operation of both where the row counts them. A row is the pair of benchmarks
// "ROW/quorvel" and "ROW/raw", or as the sides are named; times are CPU times
// per operation, the median when the benchmarks repeat.
class TableReporter : public benchmark::ConsoleReporter {
public:
    // `rows` in the order the table lists them; the table goes to `table`.
    TableReporter(std::vector<std::string> rows, std::ostream& table, std::string measured = "quorvel",
                  std::string against = "raw");

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    struct Measure {
        double nanoseconds = 0;
        double allocations = -1;  // below 0: not counted
    };

    std::vector<std::string> rows_;
    std::ostream& table_;
    std::string measured_, against_;
    std::map<std::string, Measure> measures_;  // by benchmark name, "layout_pass/raw"
};
