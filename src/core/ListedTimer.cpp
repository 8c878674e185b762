/*
 * Ties a timer's run to one updater list entry: Start takes it, and Stop, which Tick also calls on
 * completion, gives it up.
 */
#include "core/ListedTimer.h"

#include "core/CustomUpdater.h"

namespace sb {

ListedTimer::~ListedTimer() { Leave(); }

void ListedTimer::Start() {
    TimerBase::Start();
    if (registered_) return;
    if (CustomUpdater* updater = CustomUpdater::Instance()) {
        listed_ = unscaled_ ? updater->ListenUnscaled(*this) : updater->Listen(*this);
        // Set only once listed, so a Start that found no updater can register on a later call.
        registered_ = true;
    }
}

void ListedTimer::Stop() {
    TimerBase::Stop();
    Leave();
}

void ListedTimer::Leave() {
    if (!registered_) return;
    registered_ = false;
    listed_.Reset();
}

} // namespace sb
