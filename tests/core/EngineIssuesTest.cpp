// Engine behaviour the core services work around. These tests state what the engine should do
// and fail today, so they are disabled; run them with --gtest_also_run_disabled_tests.
#include "platform/Engine.h"
#include "platform/TypeRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace sb {
namespace {

struct MovesToPersistentOnCreate : Component {
    void OnCreate() override { Engine::Current().DontDestroyOnLoad(GetEntity()); }
};
SB_REGISTER_COMPONENT(MovesToPersistentOnCreate);

// SceneManager::LoadScene (and the activation in SceneManager::Progress) walk the scene's roots by
// index while activating them; a root that leaves the scene in OnCreate shifts the rest down, and
// the root after it is never activated. DontDestroyEntity::KeepAcrossLoads works around it.
TEST(EngineIssuesTest, DISABLED_RootAfterOneThatLeavesItsSceneOnCreateIsActivated) {
    Engine engine(Engine::Options{std::string(STILLBLADE_TEST_DATA) + "/core", nullptr});
    Scene& scene = engine.Scenes().LoadScene(3); // RawKeepFirst: [Kept, Second]
    ASSERT_EQ(scene.RootCount(), 1u);
    EXPECT_TRUE(scene.Root(0).ActiveInHierarchy());
}

struct StartsRoutineOnCreate : Component {
    static Routine Wait() { co_await NextFrame{}; }
    void OnCreate() override { handle = StartRoutine(Wait()); }
    RoutineHandle handle;
};

// Engine::StartRoutine refuses any component that has not been activated yet, and OnCreate runs
// before the first activation, so a routine started in OnCreate of an active component is
// silently dropped (empty handle). CustomUpdater starts its unscaled pass in OnActivate instead.
TEST(EngineIssuesTest, DISABLED_RoutineStartedInOnCreateRuns) {
    Engine engine;
    auto& c = engine.CreateEntity("Starter").AddComponent<StartsRoutineOnCreate>();
    EXPECT_TRUE(c.handle);
}

} // namespace
} // namespace sb
