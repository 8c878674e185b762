#pragma once
#include "core/TimerBase.h"
#include "platform/Subscription.h"

namespace sb {

// A timer that rides on one of CustomUpdater's lists: Start registers it, Stop and completion
// unregister it. It is in the list at most once however often it is started, and it leaves the
// list when destroyed, so a restarted timer does not tick twice per frame and a dropped one is
// never called. `Timer` and `UnscaledTimer` differ only in the list.
class ListedTimer : public TimerBase {
public:
    ~ListedTimer() override;

    void Start() override;
    void Stop() override;

    // In the update list: started and not yet stopped or completed (paused counts as in).
    bool IsRegistered() const { return registered_; }

protected:
    ListedTimer(float time, bool unscaled) : TimerBase(time), unscaled_(unscaled) {}

private:
    void Leave();

    bool unscaled_;
    bool registered_ = false;
    Subscription listed_; // the updater's list entry while registered
};

} // namespace sb
