#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "AllocationCounter.h"

// Repeats a side's operation as Google Benchmark's timed loop, and reports the
// heap allocations per operation as the counter "allocs".
class TimedLoop {
public:
    explicit TimedLoop(benchmark::State& state) : state_(state) {}

    template <class Operation>
    void run(Operation&& operation) {
        const std::uint64_t start = AllocationCounter::count();
        for (auto _ : state_) operation();
        const double allocations = static_cast<double>(AllocationCounter::count() - start);
        state_.counters["allocs"] = benchmark::Counter(allocations, benchmark::Counter::kAvgIterations);
    }

    // The side cannot be measured; run does nothing after this.
    void fail(const std::string& why) { state_.SkipWithError(why.c_str()); }
    // Something the report should show beside the measure.
    void note(const std::string& text) { state_.SetLabel(text); }

private:
    benchmark::State& state_;
};
