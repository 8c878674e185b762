#pragma once
#include "core/ListedTimer.h"

namespace sb {

// A timer on real time: it keeps running while game time is slowed or stopped (eased time-scale
// changes, effect lifetimes in real seconds).
class UnscaledTimer final : public ListedTimer {
public:
    explicit UnscaledTimer(float time) : ListedTimer(time, true) {}
};

} // namespace sb
