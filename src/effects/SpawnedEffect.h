#pragma once
#include "platform/Ref.h"
#include "platform/Routine.h"

#include <cstdint>
#include <memory>

namespace sb {

class ParticleSystem;
class UnscaledTimer;

// One play of an effect. Shared by whoever keeps it and the manager's list of plays.
struct SpawnedEffect {
    Ref<ParticleSystem> Effect;
    RoutineHandle DestroyRoutine;
    std::shared_ptr<sb::UnscaledTimer> UnscaledTimer;
    bool despawned = false;
    // Bumped whenever the manager reuses this record, so a switch-off scheduled for an earlier
    // play does not reach the current one.
    uint32_t play = 0;
    // The source of a copied play, for handing the copy back when it is switched off.
    const ParticleSystem* copiedFrom = nullptr;

    // Cancels the pending automatic switch-off, in game or real time.
    void CancelDestroy();
};

using SpawnedEffectHandle = std::shared_ptr<SpawnedEffect>;

} // namespace sb
