/*
 * Files each new system into the per-step lists by its row in SystemTable, so creation order
 * matters only between systems that share a slot. The systems themselves are owned by a separate
 * list.
 */
#include "platform/Engine.h"

#include <algorithm>

namespace sb {

namespace {
constexpr bool EverySlotHasOneRow() {
    for (size_t s = 0; s < static_cast<size_t>(SystemSlot::Count); ++s) {
        int rows = 0;
        for (const SystemPlace& p : SystemTable) rows += static_cast<size_t>(p.slot) == s;
        if (rows != 1) return false;
    }
    return true;
}
static_assert(EverySlotHasOneRow(), "every system slot has exactly one row in SystemTable");
static_assert(std::size(SystemTable) < 256, "a rank fits a byte");
} // namespace

void Engine::PlaceSystem(std::unique_ptr<EngineSystem> system, SystemSlot slot) {
    // A slot without a row would give -1, which this cast turns into 255; the static_assert above
    // rules that out.
    const auto rank = static_cast<uint8_t>(RowOf(slot));
    const SystemPlace& place = SystemTable[rank];
    for (size_t k = 0; k < std::size(steps_); ++k) {
        // Tweens, for example, has only the AfterUpdates bit (1 << 4), so it joins steps_[4]
        // alone.
        if (!(place.steps & (1u << k))) continue;
        std::vector<PlacedSystem>& list = steps_[k];
        // After every system of this rank or before: two of one slot run in the order added.
        auto at = std::upper_bound(list.begin(), list.end(), rank,
                                   [](uint8_t r, const PlacedSystem& p) { return r < p.rank; });
        list.insert(at, PlacedSystem{system.get(), slot, rank});
    }
    // Ownership moves last because the loop still needs system.get(); the pointers it stored stay
    // valid, as the object itself does not move.
    systems_.push_back(std::move(system));
    ++systemsAdded_;
}

std::vector<SystemSlot> Engine::SystemOrder(FrameStep step) const {
    std::vector<SystemSlot> order;
    for (const PlacedSystem& p : steps_[static_cast<size_t>(step)]) order.push_back(p.slot);
    return order;
}

} // namespace sb
