#pragma once
#include "platform/Ref.h"
#include "platform/Routine.h"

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

    // Cancels the pending automatic switch-off, in game or real time.
    void CancelDestroy();
};

using SpawnedEffectHandle = std::shared_ptr<SpawnedEffect>;

} // namespace sb
