#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>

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

// While tracing is on, every counted allocation also keeps its call stack (in a fixed table:
// tracing allocates nothing itself), so a benchmark that finds an allocation where none may
// happen can say where it came from. Off by default; nothing is recorded then.
void TraceAllocations(bool on);
// Writes the distinct stacks recorded so far, most frequent first (at most `stacks` of them),
// with their counts, and forgets them. Names need the program's symbols exported (bench_bot is
// linked so). `withOffsets` adds each frame's offset in its module, for addr2line on a build
// with line tables (stacks then differ by the line they passed through).
void PrintAllocationTraces(std::FILE* out, int stacks = 30, bool withOffsets = false);
// How many stacks are recorded; ForgetAllocationTraces(n) drops those recorded after the n-th.
size_t TracedAllocations();
void ForgetAllocationTraces(size_t keep);
} // namespace sb::bench
