#pragma once
#include "core/SingletonComponent.h"
#include "core/UnscaledTimer.h"
#include "platform/Routine.h"

#include <functional>
#include <memory>
#include <vector>

namespace sb {

// Delayed callbacks. The first three run as routines on this component and hand back the
// routine's handle, valid until the callback has run or StopExecuter stopped it; they end with
// the component. An empty callback is allowed: the delay then simply runs out.
//
// ExecuteInTimeUnscaled rides on an UnscaledTimer instead, so it counts real time. The timer is
// shared: this manager holds it while it is in use (started, possibly paused) and lets go after
// it completed or was stopped; the caller may keep its copy as long as it likes, and Stop() on
// it is always safe, even after completion or once the manager is gone.
class DelayManager : public SingletonComponent<DelayManager> {
public:
    using Callback = std::function<void()>;

    // One frame later, after that frame's updates.
    RoutineHandle ExecuteInOneFrame(Callback callback);
    // At the end of the current frame (of the next one when already past rendering).
    RoutineHandle ExecuteInEndOnFrame(Callback callback);
    // After timeDelay seconds of game time; never in the current frame.
    RoutineHandle ExecuteInTime(float timeDelay, Callback callback);
    // After timeDelay seconds of real time; cancel with Stop() on the returned timer.
    std::shared_ptr<UnscaledTimer> ExecuteInTimeUnscaled(float timeDelay, Callback callback);
    // The callback of that routine is never called. Finished or empty handles are ignored.
    void StopExecuter(RoutineHandle handle);

    // Unscaled timers this manager still holds (in use, or finished since the last call).
    size_t HeldTimers() const { return timers.size(); }

private:
    enum class Delay { OneFrame, EndOfFrame, Seconds };
    Routine DelayedRoutine(Delay delay, float seconds, Callback callback);

    std::vector<std::shared_ptr<UnscaledTimer>> timers;
};

} // namespace sb
