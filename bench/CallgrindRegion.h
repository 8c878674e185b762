#pragma once
// Marks the stretch of a run whose instructions callgrind counts, for the perf gate
// (bench/perf_gate.sh). The gate starts valgrind with instrumentation off, so the set-up and the
// warm-up run uninstrumented and fast; BeginCounting turns it on with the counters at zero, and
// EndCounting writes them out as a dump of their own. Everything the program runs in between is
// counted, every call of every step, whatever was inlined where. Outside valgrind both do nothing.
#include <valgrind/callgrind.h>

namespace sb::bench {

inline void BeginCounting() {
    CALLGRIND_START_INSTRUMENTATION;
    CALLGRIND_ZERO_STATS;
}

inline void EndCounting(const char* what) {
    CALLGRIND_DUMP_STATS_AT(what);
    CALLGRIND_STOP_INSTRUMENTATION;
}

} // namespace sb::bench
