#pragma once
#include <cstdint>

// Counts the heap allocations made anywhere in the process: the bench program
// defines malloc, calloc and realloc itself (operator new calls malloc), so the
// platform stand-ins, Cairo, libplist and the C++ library are all counted.
class AllocationCounter {
public:
    // Allocations made since the process started.
    static std::uint64_t count();
};
