#pragma once
#include "platform/Engine.h"

#include <memory>

namespace sb {

// A lazily created plain object, one per run of the game. A run is one engine's lifetime; when a
// new engine starts (each test does), the next access creates a fresh instance, so no state
// leaks from one run into another.
template <class T>
class Singleton {
public:
    static T& Instance() {
        auto& s = slot();
        const uint64_t run = Engine::RunId();
        if (!s.instance || s.run != run) {
            s.instance = std::make_unique<T>();
            s.run = run;
        }
        return *s.instance;
    }

private:
    struct Slot {
        uint64_t run = 0;
        std::unique_ptr<T> instance;
    };
    static Slot& slot() {
        static Slot s;
        return s;
    }
};

} // namespace sb
