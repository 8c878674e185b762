#include "core/TimerBase.h"

namespace sb {

void TimerBase::Start() {
    currentValue = 0;
    isRunning = true;
}

void TimerBase::Stop() {
    currentValue = 0;
    isRunning = false;
}

void TimerBase::Reset(bool shouldRun) {
    currentValue = 0;
    isRunning = shouldRun;
}

void TimerBase::CustomUpdate(float deltaTime) {
    if (isRunning) Tick(deltaTime);
}

void TimerBase::Tick(float delta) {
    currentValue += delta;
    // Listeners hear the time this tick added; the last tick is not trimmed to what was left.
    onTick.Raise(delta);
    if (currentValue < endValue) return;
    Stop();
    // Completion listeners are called once and dropped. The list is detached before the call, so a
    // listener that starts the timer again and subscribes for the next completion keeps that
    // subscription (sharing the list costs no allocation).
    const Event<> completed = onComplete;
    onComplete.Clear();
    completed.Raise();
}

} // namespace sb
