#pragma once
#include "core/TimerBase.h"

namespace sb {

// A timer on game time: it advances with the scaled frame time and stands still while time is
// stopped. Start registers it with CustomUpdater, Stop and completion unregister it.
//
// It is in the update list at most once however often it is started, and it leaves the list when
// destroyed, so a restarted timer does not tick twice per frame and a dropped one is never called.
class Timer : public TimerBase {
public:
    explicit Timer(float time) : TimerBase(time) {}
    ~Timer() override;

    void Start() override;
    void Stop() override;

    // In the update list: started and not yet stopped or completed (paused counts as in).
    bool IsRegistered() const { return registered; }

private:
    bool registered = false;
};

} // namespace sb
