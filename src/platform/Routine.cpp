#include "platform/Routine.h"

#include "platform/Engine.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

namespace sb {

namespace {
// Size classes for coroutine frames. Freed frames are kept for reuse; the pool only grows to the
// largest number of routines alive at once.
constexpr std::array<std::size_t, 5> SizeClasses = {128, 256, 512, 1024, 2048};

struct FramePool {
    std::array<std::vector<void*>, SizeClasses.size()> lists;
    std::array<size_t, SizeClasses.size()> made{}; // frames of each class ever taken from the heap
    ~FramePool() {
        for (auto& list : lists)
            for (void* p : list) ::operator delete(p);
    }
};

FramePool& Pool() {
    static FramePool pool;
    return pool;
}

std::vector<void*>& FreeList(size_t cls) { return Pool().lists[cls]; }

// A new frame for the class, with room in its free list for every frame of the class there is,
// so handing frames back never allocates.
void* MakeFrame(size_t cls) {
    FramePool& pool = Pool();
    auto& list = pool.lists[cls];
    if (list.capacity() < pool.made[cls] + 1) list.reserve(std::max<size_t>(16, 2 * list.capacity()));
    void* p = ::operator new(SizeClasses[cls]);
    ++pool.made[cls];
    return p;
}

// Delays, deaths and effect switch-offs: their frames are a few hundred bytes.
constexpr size_t ReservedClasses = 3;

int ClassOf(std::size_t size) {
    for (size_t i = 0; i < SizeClasses.size(); ++i)
        if (size <= SizeClasses[i]) return static_cast<int>(i);
    return -1;
}
} // namespace

void* Routine::promise_type::operator new(std::size_t size) {
    const int cls = ClassOf(size);
    if (cls < 0) return ::operator new(size);
    auto& list = FreeList(static_cast<size_t>(cls));
    if (!list.empty()) {
        void* p = list.back();
        list.pop_back();
        return p;
    }
    return MakeFrame(static_cast<size_t>(cls));
}

void Routine::promise_type::ReserveFrames(size_t count) {
    for (size_t cls = 0; cls < ReservedClasses; ++cls) {
        auto& list = FreeList(cls);
        while (list.size() < count) list.push_back(MakeFrame(cls));
    }
}

void Routine::promise_type::operator delete(void* p, std::size_t size) noexcept {
    const int cls = ClassOf(size);
    if (cls < 0) {
        ::operator delete(p);
        return;
    }
    auto& list = FreeList(static_cast<size_t>(cls));
    // Keeping the frame can only fail when the list must grow and memory is gone; then free it.
    try {
        list.push_back(p);
    } catch (...) {
        ::operator delete(p);
    }
}

void EndOfFrame::await_suspend(Routine::Handle h) const {
    auto& p = h.promise();
    p.wait = RoutineWait::EndOfFrame;
    const uint64_t frame = routine_detail::CurrentFrame();
    p.notBeforeFrame = Engine::Current().PastRender() ? frame + 1 : frame;
}

namespace routine_detail {
uint64_t CurrentFrame() { return Engine::Current().TimeData().frameCount; }
double CurrentGameTime() { return Engine::Current().TimeData().gameTime; }
} // namespace routine_detail

} // namespace sb
