/*
 * Hands each Object a table slot on construction and reclaims it on destruction, keeping the live
 * count in step.
 */
#include "platform/Object.h"

namespace sb {

std::vector<uint32_t>& ObjectSlots::freeList() {
    static std::vector<uint32_t> list;
    return list;
}

std::size_t& ObjectSlots::liveCount() {
    static std::size_t count = 0;
    return count;
}

void ObjectSlots::RestartHandOutOrder() {
    if (liveCount() != 0) return;
    auto& free = freeList();
    // Emptied first so no slot is listed twice; a table of 4 then pushes 3, 2, 1.
    free.clear();
    // Popped from the back: the lowest slot first, then upwards, as a fresh table appends them.
    for (uint32_t slot = static_cast<uint32_t>(entries().size()); slot-- > 1;) free.push_back(slot);
}

Object::Object() {
    auto& table = ObjectSlots::entries();
    auto& free = ObjectSlots::freeList();
    if (!free.empty()) {
        slot_ = free.back();
        free.pop_back();
    } else {
        slot_ = static_cast<uint32_t>(table.size());
        table.emplace_back();
    }
    // Taken only after emplace_back, which may move the table.
    auto& entry = table[slot_];
    entry.object = this;
    entry.live = true;
    generation_ = entry.generation;
    ++ObjectSlots::liveCount();
}

Object::~Object() {
    auto& entry = ObjectSlots::entries()[slot_];
    entry.object = nullptr;
    entry.live = false;
    // The slot's next object gets the new number: after 1 becomes 2, a handle holding 1 no longer
    // matches.
    ++entry.generation;
    ObjectSlots::freeList().push_back(slot_);
    --ObjectSlots::liveCount();
}

} // namespace sb
