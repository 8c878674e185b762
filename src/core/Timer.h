#pragma once
#include "core/ListedTimer.h"

namespace sb {

// A timer on game time: it advances with the scaled frame time and stands still while time is
// stopped.
class Timer final : public ListedTimer {
public:
    explicit Timer(float time) : ListedTimer(time, false) {}
};

} // namespace sb
