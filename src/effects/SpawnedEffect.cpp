/*
 * Cancelling stops whichever timer is pending and drops its handle, even with no DelayManager, so
 * a repeated call does nothing.
 */
#include "effects/SpawnedEffect.h"

#include "core/DelayManager.h"
#include "core/UnscaledTimer.h"

namespace sb {

void SpawnedEffect::CancelDestroy() {
    if (DestroyRoutine) {
        if (DelayManager* d = DelayManager::Instance()) d->StopExecuter(DestroyRoutine);
        DestroyRoutine = {};
    }
    if (UnscaledTimer) {
        UnscaledTimer->Stop();
        UnscaledTimer.reset();
    }
}

} // namespace sb
