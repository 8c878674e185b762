/*
 * Runs callbacks after a delay in one of two ways: frame, end-of-frame and game-time delays share
 * one coroutine, while each real-time delay gets its own timer, kept in a list.
 */
#include "core/DelayManager.h"

#include <utility>

namespace sb {

SB_REGISTER_COMPONENT(DelayManager);

// The callback is taken by value because the coroutine outlives the call that starts it and must
// own what it runs later.
Routine DelayManager::DelayedRoutine(Delay delay, float seconds, Callback callback) {
    switch (delay) {
    case Delay::OneFrame: co_await NextFrame{}; break;
    case Delay::EndOfFrame: co_await EndOfFrame{}; break;
    case Delay::Seconds: co_await WaitSeconds{seconds}; break;
    }
    if (callback) callback();
}

RoutineHandle DelayManager::ExecuteInOneFrame(Callback callback) {
    return StartRoutine(DelayedRoutine(Delay::OneFrame, 0, std::move(callback)));
}

RoutineHandle DelayManager::ExecuteInEndOnFrame(Callback callback) {
    return StartRoutine(DelayedRoutine(Delay::EndOfFrame, 0, std::move(callback)));
}

RoutineHandle DelayManager::ExecuteInTime(float timeDelay, Callback callback) {
    return StartRoutine(DelayedRoutine(Delay::Seconds, timeDelay, std::move(callback)));
}

// Finished timers are pruned only here, so one can stay in the list until the next call.
std::shared_ptr<UnscaledTimer> DelayManager::ExecuteInTimeUnscaled(float timeDelay, Callback callback) {
    // Let go of the timers that are done; the ones a caller still holds live on with the caller.
    std::erase_if(timers, [](const std::shared_ptr<UnscaledTimer>& t) { return !t->IsRegistered(); });
    auto timer = std::make_shared<UnscaledTimer>(timeDelay);
    // Subscribed before Start, so the callback is in place before the timer can complete.
    if (callback) timer->OnComplete().Subscribe(std::move(callback));
    timer->Start();
    timers.push_back(timer);
    return timer;
}

void DelayManager::StopExecuter(RoutineHandle handle) {
    if (handle) StopRoutine(handle);
}

} // namespace sb
