/*
 * Collects measures by side name and lays them out as a fixed-width text table. Each measure is
 * stored under a key such as "layout_pass/raw"; printing walks the rows in their given order,
 * joins the row's name with both side names to find its pair, and formats the two values and their
 * ratio. Measures may arrive in any order, but must be set before printing, as a row lacking
 * either side gets no figures.
 */
#include "RowTable.h"

#include <cstdio>

namespace {

std::string formatAllocations(double allocations) {
    if (allocations < 0) return "-";
    char text[32];
    std::snprintf(text, sizeof text, "%.4g", allocations);
    return text;
}

}  // namespace

RowTable::RowTable(std::vector<std::string> rows, Unit unit, std::string measured, std::string against)
    : rows_(std::move(rows)), unit_(unit), measured_(std::move(measured)), against_(std::move(against)) {}

void RowTable::set(const std::string& side, Measure measure) { measures_[side] = measure; }

std::string RowTable::format(double value) const {
    char text[32];
    // Times change unit by size: 9500 prints as "9500.0 ns", 12500 as "12.50 us" and 2500000 as
    // "2.500 ms".
    if (unit_ == Unit::instructions)
        std::snprintf(text, sizeof text, "%.0f", value);
    else if (value >= 1e6)
        std::snprintf(text, sizeof text, "%.3f ms", value / 1e6);
    else if (value >= 1e4)
        std::snprintf(text, sizeof text, "%.2f us", value / 1e3);
    else
        std::snprintf(text, sizeof text, "%.1f ns", value);
    return text;
}

void RowTable::print(std::ostream& out, const std::function<bool(std::string_view row)>& listed) const {
    char line[160];
    const std::string allocationsHead = "allocs/op " + measured_.substr(0, 1) + " / " + against_;
    std::snprintf(line, sizeof line, "%-24s %12s %12s %8s %16s\n", "row", measured_.c_str(), against_.c_str(),
                  "ratio", allocationsHead.c_str());
    out << line;
    for (const std::string& row : rows_) {
        if (listed && !listed(row)) continue;
        auto quorvel = measures_.find(row + "/" + measured_), raw = measures_.find(row + "/" + against_);
        if (quorvel == measures_.end() || raw == measures_.end()) {
            std::snprintf(line, sizeof line, "%-24s %12s\n", row.c_str(), "not measured");
            out << line;
            continue;
        }
        const Measure& q = quorvel->second;
        const Measure& r = raw->second;
        // One counted side is enough to show the pair: 3 beside an uncounted side gives "3 / -".
        const std::string allocations =
            q.allocations < 0 && r.allocations < 0
                ? "-"
                : formatAllocations(q.allocations) + " / " + formatAllocations(r.allocations);
        std::snprintf(line, sizeof line, "%-24s %12s %12s %7.2fx %16s\n", row.c_str(), format(q.value).c_str(),
                      format(r.value).c_str(), q.value / r.value, allocations.c_str());
        out << line;
    }
    out.flush();
}
