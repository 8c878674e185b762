#include "platform/physics/PhysicsWorld.h"

#include <LinearMath/btAlignedAllocator.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

namespace sb {

namespace {

// Bullet takes its memory through btAlignedAlloc, past operator new, and its narrowphase takes
// and frees small blocks whenever two objects start or stop touching (a compound's child
// algorithms and manifolds), which in a battle is every few frames. Small blocks therefore come
// from slabs of one size class each and go back to their class's free list, so once the slabs
// have grown to the battle's peak a step touches the heap no more. Larger blocks, and blocks
// taken before this hook was installed, go to malloc and free as with Bullet's own default.
// Slabs are kept for the process. Counting the heap blocks taken here lets tests and benchmarks
// prove that Bullet's side of a warm step allocates nothing either.
std::atomic<uint64_t> gBulletAllocations{0};

class BulletBlockPool {
public:
    void* Allocate(size_t size) {
        const int c = ClassOf(size);
        if (c < 0) return Heap(size);
        std::lock_guard lock(mutex_);
        if (!free_[c]) AddSlab(c);
        if (!free_[c]) return nullptr;
        FreeBlock* b = free_[c];
        free_[c] = b->next;
        --freeCount_[c];
        return b;
    }
    void Free(void* p) {
        if (!p) return;
        std::lock_guard lock(mutex_);
        const int c = ClassOfBlock(p);
        if (c < 0) {
            std::free(p);
            return;
        }
        auto* b = static_cast<FreeBlock*>(p);
        b->next = free_[c];
        free_[c] = b;
        ++freeCount_[c];
    }
    // Every class that has a slab gets one more once fewer than half a slab's blocks are free, so
    // the peak of the next stretch of play finds its blocks waiting.
    void ReserveHeadroom() {
        std::lock_guard lock(mutex_);
        std::array<bool, Classes> used{};
        for (size_t i = 0; i < slabCount_; ++i) used[static_cast<size_t>(slabs_[i].sizeClass)] = true;
        for (int c = 0; c < Classes; ++c)
            if (used[static_cast<size_t>(c)] && freeCount_[c] < SlabBytes / ClassBytes(c) / 2) AddSlab(c);
    }

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Slab {
        uintptr_t begin, end;
        int sizeClass;
    };
    static constexpr int Classes = 9; // 16 bytes to 4 KiB
    static constexpr size_t SlabBytes = 256 * 1024;
    static constexpr size_t MaxSlabs = 4096;

    static size_t ClassBytes(int c) { return size_t(16) << c; }
    static int ClassOf(size_t size) {
        for (int c = 0; c < Classes; ++c)
            if (size <= ClassBytes(c)) return c;
        return -1;
    }
    static void* Heap(size_t size) {
        gBulletAllocations.fetch_add(1, std::memory_order_relaxed);
        return std::malloc(size);
    }
    void AddSlab(int c) {
        if (slabCount_ == MaxSlabs) return;
        auto* mem = static_cast<unsigned char*>(Heap(SlabBytes));
        if (!mem) return;
        const size_t bytes = ClassBytes(c);
        for (size_t off = 0; off + bytes <= SlabBytes; off += bytes) {
            auto* b = reinterpret_cast<FreeBlock*>(mem + off);
            b->next = free_[c];
            free_[c] = b;
            ++freeCount_[c];
        }
        // Kept sorted by address for the lookup on free.
        const Slab slab{reinterpret_cast<uintptr_t>(mem), reinterpret_cast<uintptr_t>(mem) + SlabBytes, c};
        size_t i = slabCount_++;
        for (; i > 0 && slabs_[i - 1].begin > slab.begin; --i) slabs_[i] = slabs_[i - 1];
        slabs_[i] = slab;
    }
    int ClassOfBlock(void* p) const {
        const auto a = reinterpret_cast<uintptr_t>(p);
        size_t lo = 0, hi = slabCount_;
        while (lo < hi) {
            const size_t mid = (lo + hi) / 2;
            if (a < slabs_[mid].begin) hi = mid;
            else if (a >= slabs_[mid].end) lo = mid + 1;
            else return slabs_[mid].sizeClass;
        }
        return -1;
    }

    std::mutex mutex_;
    std::array<FreeBlock*, Classes> free_{};
    std::array<size_t, Classes> freeCount_{};
    std::array<Slab, MaxSlabs> slabs_{};
    size_t slabCount_ = 0;
};

BulletBlockPool& BlockPool() {
    static BulletBlockPool* pool = new BulletBlockPool; // never destroyed: Bullet frees at exit too
    return *pool;
}
void* PooledBulletAlloc(size_t size) { return BlockPool().Allocate(size); }
void PooledBulletFree(void* p) { BlockPool().Free(p); }
const bool gBulletCounted = (btAlignedAllocSetCustom(PooledBulletAlloc, PooledBulletFree), true);

} // namespace

void ReserveBulletBlocks() { BlockPool().ReserveHeadroom(); }

uint64_t PhysicsWorld::BulletAllocationCount() {
    (void)gBulletCounted;
    return gBulletAllocations.load(std::memory_order_relaxed);
}

} // namespace sb
