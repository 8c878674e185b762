#pragma once
#include <cstdint>

// Counts calls of the global operator new in this process (the benchmark programs replace it).
// Benchmarks read the count around a measured section to prove a steady frame allocates nothing.
namespace sb::bench {
uint64_t AllocationCount();

class AllocationScope {
public:
    AllocationScope() : start_(AllocationCount()) {}
    uint64_t Allocations() const { return AllocationCount() - start_; }

private:
    uint64_t start_;
};
} // namespace sb::bench
