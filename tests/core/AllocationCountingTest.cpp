#include <gtest/gtest.h>

#include <new>

namespace {

// The tests' counting operator new replaces every form, so memory from the nothrow form (which
// std::stable_sort uses) is released by the matching delete, also under AddressSanitizer.
TEST(AllocationCounting, NothrowNewIsReleasedByTheMatchingDelete) {
    int* p = new (std::nothrow) int(7);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(*p, 7);
    delete p;
}

} // namespace
