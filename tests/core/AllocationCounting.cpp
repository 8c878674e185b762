#include "AllocationCounting.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<uint64_t> gAllocations{0};
}

namespace sb::test {
uint64_t AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }
} // namespace sb::test

// The array, nothrow and sized forms of the library forward to these two.
void* operator new(std::size_t size) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
