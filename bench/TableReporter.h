#pragma once
#include <benchmark/benchmark.h>

#include <ostream>
#include <string>
#include <vector>

#include "RowTable.h"

// Google Benchmark's console report, plus the rows' table at the end (see
// RowTable) in CPU time per operation, the median when the benchmarks repeat.
class TableReporter : public benchmark::ConsoleReporter {
public:
    // `rows` in the order the table lists them; the table goes to `table`.
    TableReporter(std::vector<std::string> rows, std::ostream& table, std::string measured = "quorvel",
                  std::string against = "raw");

    void ReportRuns(const std::vector<Run>& runs) override;
    void Finalize() override;

private:
    RowTable rows_;
    std::ostream& table_;
};
