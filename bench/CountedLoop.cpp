#include "CountedLoop.h"

CountedLoop::CountedLoop(std::string side, Callgrind& callgrind) : side_(std::move(side)), callgrind_(callgrind) {}

void CountedLoop::addChildOperation(pid_t child, const std::string& name) {
    instructions_ += callgrind_.childDump(child, name);
    ++operations_;
}

std::optional<RowTable::Measure> CountedLoop::measure() const {
    if (error_ || operations_ == 0) return std::nullopt;
    const double operations = operations_;
    return RowTable::Measure{static_cast<double>(instructions_) / operations,
                             allocations_ ? static_cast<double>(*allocations_) / operations : -1};
}
