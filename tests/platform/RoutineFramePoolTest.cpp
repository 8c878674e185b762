#include "platform/Engine.h"

#include <gtest/gtest.h>

namespace sb {
namespace {

class OneFrameRoutine : public Component {
public:
    bool finished = false;
    Routine Run() {
        co_await NextFrame{};
        finished = true;
    }
};

// Known engine fault, seen only in the sanitizer build: the pool that recycles routine frames
// is a function-local static vector of raw pointers, destroyed at exit without freeing the
// frames it holds, so LeakSanitizer reports every pooled frame as leaked when the process ends.
// tests/LeakSuppressions.cpp hides exactly that report; set SB_SHOW_ROUTINE_POOL_LEAK=1 to see it.
TEST(RoutineFramePool, AFinishedRoutineLeavesNothingBehind) {
    Engine engine;
    auto& owner = engine.CreateEntity("Owner").AddComponent<OneFrameRoutine>();
    owner.StartRoutine(owner.Run());
    engine.Step();
    EXPECT_TRUE(owner.finished);
    EXPECT_EQ(engine.RunningRoutines(), 0u);
}

} // namespace
} // namespace sb
