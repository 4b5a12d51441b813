#pragma once
#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

#include "AllocationCounter.h"
#include "Callgrind.h"
#include "RowTable.h"

// Repeats a side's operation under callgrind (scripts/bench.sh --instructions):
// first a warm-up that is not counted, so lazy binding, first-use set-up and
// grown buffers stay out of the figure, then a fixed number of runs with
// callgrind collecting, dumped under the side's name. The measure is the
// dump's instructions and the heap allocations, each per run.
class CountedLoop {
public:
    static constexpr int warmUpOperations = 50;
    static constexpr int countedOperations = 1000;

    CountedLoop(std::string side, Callgrind& callgrind);

    template <class Operation>
    void run(Operation&& operation) {
        if (error_) return;
        for (int i = 0; i < warmUpOperations; ++i) operation();
        const std::uint64_t allocations = AllocationCounter::count();
        Callgrind::toggleCollection();
        for (int i = 0; i < countedOperations; ++i) operation();
        Callgrind::toggleCollection();
        allocations_ = allocations_.value_or(0) + (AllocationCounter::count() - allocations);
        instructions_ += callgrind_.dump(side_);
        operations_ += countedOperations;
    }

    // For a side whose operation runs in child processes: adds one operation,
    // counted in the child's first dump, made under `name`.
    void addChildOperation(pid_t child, const std::string& name);

    // The side cannot be measured; run does nothing after this.
    void fail(const std::string& why) { error_ = why; }
    // Something the report should show beside the measure.
    void note(const std::string& text) { note_ = text; }

    const std::string& side() const { return side_; }
    // Nothing when the side failed or counted no operation.
    std::optional<RowTable::Measure> measure() const;
    const std::optional<std::string>& error() const { return error_; }
    const std::optional<std::string>& noteText() const { return note_; }

private:
    std::string side_;
    Callgrind& callgrind_;
    std::uint64_t instructions_ = 0;
    int operations_ = 0;
    std::optional<std::uint64_t> allocations_;  // nothing: not counted
    std::optional<std::string> error_;
    std::optional<std::string> note_;
};
