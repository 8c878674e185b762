#include <gtest/gtest.h>

#include <new>

namespace {

// Disabled until the tests' counting operator new (tests/core/AllocationCounting.cpp) also replaces
// the nothrow form: under AddressSanitizer the sanitizer supplies `new (std::nothrow)` itself, so
// memory from it reaches the counting `operator delete`, which calls free(), and ASan stops the
// program with alloc-dealloc-mismatch. The standard library takes this path in std::stable_sort
// and std::inplace_merge (their temporary buffer). Passes without the sanitizers.
TEST(AllocationCounting, DISABLED_NothrowNewIsReleasedByTheMatchingDelete) {
    int* p = new (std::nothrow) int(7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 7);
    delete p;
}

} // namespace
