/*
 * Enters the updater's list at Start and leaves it at Stop or destruction, with one flag guarding
 * against double entry or removal.
 */
#include "core/Timer.h"

#include "core/CustomUpdater.h"

namespace sb {

Timer::~Timer() {
    if (!registered) return;
    if (CustomUpdater* updater = CustomUpdater::Instance()) updater->Unregister(*this);
}

void Timer::Start() {
    TimerBase::Start();
    if (registered) return;
    if (CustomUpdater* updater = CustomUpdater::Instance()) {
        updater->Register(*this);
        registered = true;
    }
}

void Timer::Stop() {
    TimerBase::Stop();
    if (!registered) return;
    // Cleared even when no updater is left, so a later Start registers afresh.
    registered = false;
    if (CustomUpdater* updater = CustomUpdater::Instance()) updater->Unregister(*this);
}

} // namespace sb
