#pragma once
#include "core/TimerBase.h"

namespace sb {

// A timer on real time: it advances with the real time between unscaled passes, so it keeps
// full speed in slow motion and while time is stopped. Start registers it with CustomUpdater's
// unscaled list, Stop and completion unregister it.
//
// It is in the update list at most once however often it is started, and it leaves the list when
// destroyed, so a restarted timer does not tick twice per frame and a dropped one is never called.
class UnscaledTimer : public TimerBase {
public:
    explicit UnscaledTimer(float time) : TimerBase(time) {}
    ~UnscaledTimer() override;

    void Start() override;
    void Stop() override;

    // In the update list: started and not yet stopped or completed (paused counts as in).
    bool IsRegistered() const { return registered; }

private:
    bool registered = false;
};

} // namespace sb
