#pragma once
#include <cstdint>

// Counts calls of the global operator new in the test program, so a test can prove that a warm
// operation makes no heap allocation.
namespace sb::test {
uint64_t AllocationCount();
} // namespace sb::test
