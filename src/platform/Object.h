#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace sb {

// Base of everything a Ref can point at (entities, components, scenes, data assets).
// Each object owns a slot in one table; the slot's generation changes when the object dies, so a
// stale handle is detected by comparing generations instead of chasing a freed pointer. Slots are
// reused through a free list, which keeps the table small when bullets and effects come and go.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    uint32_t SlotIndex() const { return slot_; }
    uint32_t Generation() const { return generation_; }

private:
    uint32_t slot_;
    uint32_t generation_;
};

class ObjectSlots {
public:
    // Every Ref look-up comes here, so the table is reached inline and once per look-up.
    static bool Alive(uint32_t slot, uint32_t generation) { return Find(entries(), slot, generation) != nullptr; }
    static Object* At(uint32_t slot, uint32_t generation) {
        const Entry* e = Find(entries(), slot, generation);
        return e ? e->object : nullptr;
    }
    static std::size_t LiveCount() { return liveCount(); }
    // When no object lives, slots are handed out again from the lowest, as in a fresh program.
    // Whatever is ordered by slot (the contacts of a physics step) then comes out the same in
    // every engine a process runs, not only in its first. Nothing happens while objects live.
    static void RestartHandOutOrder();

private:
    friend class Object;
    struct Entry {
        Object* object = nullptr;
        uint32_t generation = 1;
        bool live = false;
    };
    static const Entry* Find(const std::vector<Entry>& table, uint32_t slot, uint32_t generation) {
        if (slot >= table.size()) return nullptr;
        const Entry& e = table[slot];
        return e.generation == generation && e.live ? &e : nullptr;
    }
    static std::vector<Entry>& entries() {
        // Slot 0 is never handed out, so a default Ref {0, 0} can never match a live object.
        static std::vector<Entry> table(1);
        return table;
    }
    static std::vector<uint32_t>& freeList();
    static std::size_t& liveCount();
};

} // namespace sb
