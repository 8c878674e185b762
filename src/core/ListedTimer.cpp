#include "core/ListedTimer.h"

#include "core/CustomUpdater.h"

namespace sb {

ListedTimer::~ListedTimer() { Leave(); }

void ListedTimer::Start() {
    TimerBase::Start();
    if (registered_) return;
    if (CustomUpdater* updater = CustomUpdater::Instance()) {
        if (unscaled_) updater->RegisterUnscaled(*this);
        else updater->Register(*this);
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
    if (CustomUpdater* updater = CustomUpdater::Instance()) {
        if (unscaled_) updater->UnregisterUnscaled(*this);
        else updater->Unregister(*this);
    }
}

} // namespace sb
