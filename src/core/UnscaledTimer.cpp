/*
 * Follows real time by using the updater's unscaled calls, paired through one flag so that each
 * registration is undone once, by Stop or the destructor.
 */
#include "core/UnscaledTimer.h"

#include "core/CustomUpdater.h"

namespace sb {

UnscaledTimer::~UnscaledTimer() {
    if (!registered) return;
    if (CustomUpdater* updater = CustomUpdater::Instance()) updater->UnregisterUnscaled(*this);
}

void UnscaledTimer::Start() {
    TimerBase::Start();
    if (registered) return;
    if (CustomUpdater* updater = CustomUpdater::Instance()) {
        updater->RegisterUnscaled(*this);
        // Stays false without an updater, so the next Start tries again.
        registered = true;
    }
}

void UnscaledTimer::Stop() {
    TimerBase::Stop();
    if (!registered) return;
    registered = false;
    if (CustomUpdater* updater = CustomUpdater::Instance()) updater->UnregisterUnscaled(*this);
}

} // namespace sb
