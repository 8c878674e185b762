#pragma once
#include "platform/Engine.h"

#include <cstdint>

namespace sb {

// A static "already done" flag that belongs to one run of the engine: it reads as unset again
// once a new engine has started, the way a fresh launch of the app would find it.
class OncePerRunFlag {
public:
    explicit operator bool() const { return run_ != 0 && run_ == Engine::RunId(); }
    void Set() { run_ = Engine::RunId(); }

private:
    uint64_t run_ = 0;
};

} // namespace sb
