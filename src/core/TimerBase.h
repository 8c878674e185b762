#pragma once
#include "core/ICustomUpdate.h"
#include "core/ITimer.h"
#include "platform/Event.h"

namespace sb {

// Shared behaviour of the count-up timers. The base registers nowhere; Timer and UnscaledTimer
// ride on CustomUpdater's scaled and unscaled lists. A timer is neither copyable nor movable:
// the update lists point at it.
class TimerBase : public ITimer, public ICustomUpdate {
public:
    explicit TimerBase(float time) : endValue(time) {}
    TimerBase(const TimerBase&) = delete;
    TimerBase& operator=(const TimerBase&) = delete;

    Event<>& OnComplete() final { return onComplete; }
    Event<float>& OnTick() final { return onTick; }

    // Elapsed back to 0 and running.
    void Start() override;
    // Elapsed back to 0, not running; completion listeners are not called.
    void Stop() override;
    void Pause() final { isRunning = false; }
    void Resume() final { isRunning = true; }
    void SwitchRunningState(bool isActive) { isRunning = isActive; }
    // Elapsed back to 0, running or not as asked; registration is left alone.
    void Reset(bool shouldRun);
    // Finishes at once by adding the whole duration in one tick, running or not.
    void Complete() { Tick(endValue); }
    // A new length for the next run, so one timer can serve a run of changes of different
    // lengths (no timer per change). Elapsed time and running state are left alone.
    void SetEndValue(float time) { endValue = time; }

    void CustomUpdate(float deltaTime) final;

    bool IsRunning() const { return isRunning; }
    float CurrentValue() const { return currentValue; }

protected:
    void Tick(float delta);

private:
    Event<> onComplete;
    Event<float> onTick;
    bool isRunning = false;
    float endValue;
    float currentValue = 0;
};

} // namespace sb
