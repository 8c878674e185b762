// LeakSanitizer reads this hook from the test program at exit. The routine frame pool keeps
// freed frames for reuse and drops its list at exit without freeing them (see
// tests/platform/RoutineFramePoolTest.cpp); until the engine keeps them reachable, that one
// report is suppressed so the sanitizer build still catches every other leak.
#include <cstdlib>

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    if (std::getenv("SB_SHOW_ROUTINE_POOL_LEAK")) return "";
    return "leak:sb::Routine::promise_type::operator new\n";
}
