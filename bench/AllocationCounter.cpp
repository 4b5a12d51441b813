#include "AllocationCounter.h"

#include <cstddef>

// glibc's own allocator under its internal names: the definitions below count a
// call and hand it on. free needs no counting and stays glibc's.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
}

namespace {

// Zero-initialised before any code runs, so allocations made during start-up count too.
std::uint64_t allocations;

}  // namespace

extern "C" {

void* malloc(std::size_t size) {
    ++allocations;
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) {
    ++allocations;
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size) {
    ++allocations;
    return __libc_realloc(pointer, size);
}

}  // extern "C"

std::uint64_t AllocationCounter::count() { return allocations; }
