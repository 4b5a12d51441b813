#pragma once
#include <sys/types.h>

#include <cstdint>
#include <functional>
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

    // What a side counted, over all its operations.
    struct Tally {
        std::uint64_t instructions = 0;
        std::uint64_t operations = 0;
        std::optional<std::uint64_t> allocations;  // nothing: not counted
        std::optional<std::string> error;          // the side could not be measured
        std::optional<std::string> note;

        // Per operation; nothing when the side failed or counted no operation.
        std::optional<RowTable::Measure> measure() const;
    };

    // Runs `side` with a loop in a child process forked from this one and gives
    // its tally. Every side forked from the same point starts from the same
    // state, the heap laid out alike: its figures do not depend on the sides
    // counted before it.
    static Tally countInChild(const std::string& side, Callgrind& callgrind,
                              const std::function<void(CountedLoop&)>& run);

    CountedLoop(std::string side, Callgrind& callgrind);

    template <class Operation>
    void run(Operation&& operation) {
        if (tally_.error) return;
        for (int i = 0; i < warmUpOperations; ++i) operation();
        const std::uint64_t allocations = AllocationCounter::count();
        Callgrind::toggleCollection();
        for (int i = 0; i < countedOperations; ++i) operation();
        Callgrind::toggleCollection();
        tally_.allocations = tally_.allocations.value_or(0) + (AllocationCounter::count() - allocations);
        tally_.instructions += callgrind_.dump(side_);
        tally_.operations += countedOperations;
    }

    // For a side whose operation runs in child processes: adds one operation,
    // counted in the child's first dump, made under `name`.
    void addChildOperation(pid_t child, const std::string& name);

    // The side cannot be measured; run does nothing after this.
    void fail(const std::string& why) { tally_.error = why; }
    // Something the report should show beside the measure.
    void note(const std::string& text) { tally_.note = text; }

private:
    std::string side_;
    Callgrind& callgrind_;
    Tally tally_;
};
