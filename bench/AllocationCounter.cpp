/*
 * Replaces the process's global operator new and delete, so that heap allocations made through
 * them can be counted and, on request, traced to their callers. The replaced forms of new go
 * through one allocating function, which raises the count and, while tracing is on, stores the raw
 * call stack in the next slot of a static table. Turning addresses into names is left to the
 * printing step, because that takes heap memory itself. Printing pauses tracing, groups equal
 * stacks, writes them out and empties the table.
 */
#include "AllocationCounter.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>
#include <new>
#include <string>
#include <vector>

namespace {
std::atomic<uint64_t> gAllocations{0};

// The trace table: fixed, so recording a stack never allocates (which would recurse).
constexpr int TraceDepth = 24;
constexpr size_t TraceSlots = 1 << 16;
struct Trace {
    std::array<void*, TraceDepth> frames;
    int depth;
};
std::atomic<bool> gTracing{false};
std::array<Trace, TraceSlots> gTraces;
std::atomic<size_t> gTraceCount{0};
std::atomic<uint64_t> gTracesDropped{0};
// Per thread, so one thread's recording does not stop another's. An allocation made inside
// backtrace() itself is still counted, but gets no trace.
thread_local bool tInTrace = false;

void Record() {
    if (!gTracing.load(std::memory_order_relaxed) || tInTrace) return;
    tInTrace = true;
    // fetch_add gives threads recording at the same time different slots, so the table needs no
    // lock.
    const size_t slot = gTraceCount.fetch_add(1, std::memory_order_relaxed);
    if (slot < TraceSlots) {
        gTraces[slot].depth = ::backtrace(gTraces[slot].frames.data(), TraceDepth);
    } else {
        // Pulls the counter back to the table's size, so it does not go on growing with each
        // dropped trace.
        gTraceCount.store(TraceSlots, std::memory_order_relaxed);
        gTracesDropped.fetch_add(1, std::memory_order_relaxed);
    }
    tInTrace = false;
}

void* Allocate(std::size_t size, std::size_t align) {
    gAllocations.fetch_add(1, std::memory_order_relaxed);
    Record();
    // malloc(0) may return null, which would be taken for a failure below, while new must give a
    // non-null pointer for size 0 too.
    if (size == 0) size = 1;
    // aligned_alloc is given a multiple of the alignment: 100 bytes at 64 become (100 + 63) / 64 *
    // 64 = 128.
    void* p = align > alignof(std::max_align_t) ? std::aligned_alloc(align, (size + align - 1) / align * align)
                                                : std::malloc(size);
    if (!p) throw std::bad_alloc();
    return p;
}

// The function's name alone from "prog(_ZN2sb3FooEv+0x12) [0x...]": demangled, without its
// parameters, so stacks that differ only in offsets inside one function read as one.
std::string FunctionName(const char* symbol) {
    const std::string line = symbol;
    const size_t open = line.find('(');
    const size_t plus = open == std::string::npos ? std::string::npos : line.find('+', open);
    // Without a name before the '+', as in "prog(+0x12) [0x...]", the text up to the first space
    // stands in: "prog(+0x12)".
    if (plus == std::string::npos || plus == open + 1) return line.substr(0, line.find(' '));
    const std::string mangled = line.substr(open + 1, plus - open - 1);
    int status = 0;
    char* name = abi::__cxa_demangle(mangled.c_str(), nullptr, nullptr, &status);
    // C names such as "main" do not demangle and are returned as they are; the printing loop
    // relies on that to stop at main.
    if (status != 0 || !name) return mangled;
    std::string out = name;
    std::free(name);
    // Cut the parameter list: the last '(' at template depth 0.
    int depth = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] == '<') ++depth;
        if (out[i] == '>') --depth;
        // Parentheses inside template arguments are passed over: "Foo<void (int)>::Run(int)"
        // becomes "Foo<void (int)>::Run". A '(' at index 0 is passed over too, as in "(anonymous
        // namespace)::Run(int)".
        if (out[i] == '(' && depth == 0 && i > 0 && out.compare(0, 9, "operator(") != 0) {
            out.resize(i);
            break;
        }
    }
    if (out.size() > 110) out = out.substr(0, 107) + "...";
    return out;
}
} // namespace

namespace sb::bench {
uint64_t AllocationCount() { return gAllocations.load(std::memory_order_relaxed); }

// Switching tracing on or off leaves the recorded stacks in place, so a caller can trace many
// short stretches and print them together. The switch is global: allocations of other threads are
// recorded as well.
void TraceAllocations(bool on) {
    if (on) {
        // backtrace() loads its unwinder on first use, which takes memory: done here, not inside
        // an allocation.
        void* warm[2];
        ::backtrace(warm, 2);
    }
    gTracing.store(on, std::memory_order_relaxed);
}

// The counter can stand above the table's size for a moment, between the fetch_add and the store
// in Record, hence the min.
size_t TracedAllocations() { return std::min(gTraceCount.load(), TraceSlots); }

// Only ever lowers the count: with 10 stacks recorded, keeping 7 leaves slots 0 to 6 and the next
// trace overwrites slot 7.
void ForgetAllocationTraces(size_t keep) {
    if (keep < TracedAllocations()) gTraceCount.store(keep);
}

void PrintAllocationTraces(std::FILE* out, int stacks, bool withOffsets) {
    // The strings and vectors built below use operator new too; with tracing left on they would
    // add their own stacks to the table being read.
    const bool was = gTracing.exchange(false);
    const size_t n = TracedAllocations();
    std::vector<std::pair<std::string, size_t>> groups; // (stack, count)
    for (size_t i = 0; i < n; ++i) {
        const Trace& t = gTraces[i];
        char** symbols = ::backtrace_symbols(t.frames.data(), t.depth);
        std::string key;
        // The stack is read from the caller of operator new up to the engine's frame.
        int first = 0;
        // Does not stop at the first match: new[] with nothrow calls plain operator new, so two
        // such frames can follow each other and the last one counts.
        for (int f = 0; symbols && f < std::min(t.depth, 5); ++f)
            if (FunctionName(symbols[f]).rfind("operator new", 0) == 0) first = f + 1;
        for (int f = first; symbols && f < t.depth; ++f) {
            const std::string name = FunctionName(symbols[f]);
            key += "   " + name;
            // With the module's offset, for addr2line on a build with line tables.
            if (Dl_info info; withOffsets && ::dladdr(t.frames[f], &info) && info.dli_fbase) {
                char offset[32];
                std::snprintf(offset, sizeof offset, " @0x%zx",
                              static_cast<size_t>(static_cast<char*>(t.frames[f]) - static_cast<char*>(info.dli_fbase) - 1));
                key += offset;
            }
            key += "\n";
            if (name == "sb::Engine::Frame" || name == "main") break;
        }
        // backtrace_symbols returns a single malloc'd block, so the strings in it are not freed
        // one by one.
        std::free(symbols);
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == key; });
        if (g == groups.end())
            groups.emplace_back(key, 1);
        else
            ++g->second;
    }
    // Stable, so stacks with equal counts stay in the order they were first recorded.
    std::stable_sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.second > b.second; });
    std::fprintf(out, "%zu allocations traced (%llu more not kept), %zu distinct stacks\n", n,
                 static_cast<unsigned long long>(gTracesDropped.load()), groups.size());
    for (size_t g = 0; g < groups.size() && static_cast<int>(g) < stacks; ++g)
        std::fprintf(out, "-- %zu x\n%s", groups[g].second, groups[g].first.c_str());
    gTraceCount.store(0);
    gTracesDropped.store(0);
    gTracing.store(was);
}
} // namespace sb::bench

void* operator new(std::size_t size) { return Allocate(size, alignof(std::max_align_t)); }
void* operator new[](std::size_t size) { return Allocate(size, alignof(std::max_align_t)); }
void* operator new(std::size_t size, std::align_val_t align) { return Allocate(size, static_cast<std::size_t>(align)); }
void* operator new[](std::size_t size, std::align_val_t align) { return Allocate(size, static_cast<std::size_t>(align)); }
// This form must report failure as null, so the bad_alloc thrown by Allocate is caught before it
// meets noexcept.
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size, alignof(std::max_align_t));
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept { return operator new(size, tag); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
// free() takes memory from both malloc and aligned_alloc, so every form of delete can ignore the
// size and alignment it is given.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
