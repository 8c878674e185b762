#include "platform/Engine.h"
#include "platform/TypeRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace sb {
namespace {

struct StartsRoutineOnCreate : Component {
    static Routine Wait() { co_await NextFrame{}; }
    void OnCreate() override { handle = StartRoutine(Wait()); }
    RoutineHandle handle;
};

// A manager may start its routines while it is being created.
TEST(RoutineStart, ARoutineStartedInOnCreateOfAnActiveComponentRuns) {
    Engine engine;
    auto& c = engine.CreateEntity("Starter").AddComponent<StartsRoutineOnCreate>();
    EXPECT_TRUE(c.handle);
}

} // namespace
} // namespace sb
