#pragma once
#include <functional>
#include <map>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

// The table a bench run ends with: one line per row, the measure with Quorvel
// beside the raw one, their ratio, and the heap allocations per operation of
// both where the row counts them. A row is the pair of sides "ROW/quorvel" and
// "ROW/raw", or as the sides are named (the render bench compares
// "ROW/incremental" with "ROW/full").
class RowTable {
public:
    // What the measures are: CPU time per operation in nanoseconds, or
    // instructions per operation.
    enum class Unit { nanoseconds, instructions };

    struct Measure {
        double value = 0;
        double allocations = -1;  // below 0: not counted
    };

    // `rows` in the order the table lists them; `measured` and `against` name
    // the two sides.
    RowTable(std::vector<std::string> rows, Unit unit, std::string measured = "quorvel", std::string against = "raw");

    // The measure of one side, by its name ("layout_pass/raw").
    void set(const std::string& side, Measure measure);
    // A row with a side missing prints as not measured; only the rows that
    // `listed` accepts are printed.
    void print(std::ostream& out, const std::function<bool(std::string_view row)>& listed = nullptr) const;

private:
    std::string format(double value) const;

    std::vector<std::string> rows_;
    Unit unit_;
    std::string measured_, against_;
    std::map<std::string, Measure> measures_;
};
