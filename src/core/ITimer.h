#pragma once
#include "platform/Event.h"

namespace sb {

// A count-up timer: listeners hear each tick (with the time that tick added) and the completion.
class ITimer {
public:
    virtual ~ITimer() = default;

    virtual Event<>& OnComplete() = 0;
    virtual Event<float>& OnTick() = 0;

    virtual void Start() = 0;
    virtual void Pause() = 0;
    virtual void Resume() = 0;
    virtual void Stop() = 0;
};

} // namespace sb
