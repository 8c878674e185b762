/*
 * Pins down which component hooks run, in what order and in which frame, as entities are created,
 * switched, destroyed or torn down with their engine. Recorder components append "entity.hook"
 * lines to the shared HookLog and count their updates, and the tests compare the whole log after
 * each action. Activation takes effect at once, while OnStart, updates and destruction wait for
 * engine.Step(), so a test must step before it expects them. Clearing the log partway limits a
 * comparison to what happens afterwards.
 */
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/TestComponents.h"

#include <gtest/gtest.h>

namespace sb::test {
namespace {

class Lifecycle : public ::testing::Test {
protected:
    // The log outlives the fixture, so lines left by an earlier test would break the exact
    // comparisons.
    void SetUp() override { HookLog().clear(); }

    // parent -> (childA, childB), each with a Recorder, built while the parent is inactive.
    Entity& BuildTree(bool active) {
        Entity& parent = engine.CreateEntity("P");
        // Switched off before anything is added; otherwise the hooks would run piecemeal during
        // building and not in one parent-first pass.
        parent.SetActive(false);
        parent.AddComponent<Recorder>();
        for (const char* name : {"A", "B"}) {
            Entity& child = engine.CreateEntity(name);
            child.GetTransform().SetParent(&parent.GetTransform());
            child.AddComponent<Recorder>();
        }
        if (active) parent.SetActive(true);
        return parent;
    }

    Engine engine;
};

TEST_F(Lifecycle, TreeCreatedActiveRunsCreateThenActivateParentFirstAndStartsNextFrame) {
    BuildTree(true);
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"P.OnCreate", "P.OnActivate", "A.OnCreate", "A.OnActivate",
                                                   "B.OnCreate", "B.OnActivate"}));
    HookLog().clear();
    engine.Step();
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"P.OnStart", "A.OnStart", "B.OnStart"}));
}

TEST_F(Lifecycle, EntityCreatedInactiveGetsNothingUntilItsFirstActivation) {
    Entity& parent = BuildTree(false);
    engine.Step();
    EXPECT_TRUE(HookLog().empty());
    EXPECT_EQ(parent.GetComponent<Recorder>()->updates, 0);

    parent.SetActive(true);
    engine.Step();
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"P.OnCreate", "P.OnActivate", "A.OnCreate", "A.OnActivate",
                                                   "B.OnCreate", "B.OnActivate", "P.OnStart", "A.OnStart",
                                                   "B.OnStart"}));
    EXPECT_EQ(parent.GetComponent<Recorder>()->updates, 1);
}

TEST_F(Lifecycle, ReactivationRepeatsActivateButNeverCreateOrStart) {
    Entity& parent = BuildTree(true);
    engine.Step();
    HookLog().clear();
    // Off and on again with no step between: both changes are logged, children leaving before the
    // parent and the parent returning before its children.
    parent.SetActive(false);
    parent.SetActive(true);
    engine.Step();
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"A.OnDeactivate", "B.OnDeactivate", "P.OnDeactivate",
                                                   "P.OnActivate", "A.OnActivate", "B.OnActivate"}));
}

TEST_F(Lifecycle, DestroyMidFrameIsDeferredToTheEndOfTheFrameAndGoesChildrenFirst) {
    Entity& parent = BuildTree(true);
    engine.Step();
    HookLog().clear();

    Ref<Entity> ref(parent);
    // Taken before the destroy, because the child is reached through the parent's transform. It
    // shows that destroying a parent also empties Refs to components further down.
    Ref<Recorder> child(parent.GetTransform().GetChild(0).GetEntity().GetComponent<Recorder>());
    engine.Destroy(parent);
    EXPECT_TRUE(HookLog().empty()) << "nothing happens before the end of the frame";
    EXPECT_TRUE(ref);

    engine.Step();
    // Two full passes over the tree: each component is deactivated before the first OnDestroy
    // runs, so no OnDestroy here sees a sibling still active.
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"A.OnDeactivate", "B.OnDeactivate", "P.OnDeactivate",
                                                   "A.OnDestroy", "B.OnDestroy", "P.OnDestroy"}));
    EXPECT_FALSE(ref) << "a Ref reads null once its object is destroyed";
    EXPECT_EQ(child.Get(), nullptr);
}

TEST_F(Lifecycle, DestroyingAnInactiveNeverCreatedEntityRunsNoHooks) {
    Entity& parent = BuildTree(false);
    engine.Destroy(parent);
    engine.Step();
    EXPECT_TRUE(HookLog().empty());
}

TEST_F(Lifecycle, DisabledComponentIsCreatedButNeitherActivatedNorStartedNorUpdated) {
    Entity& e = engine.CreateEntity("E");
    e.SetActive(false);
    auto& r = e.AddComponent<Recorder>();
    // Disabled while the entity is still inactive, so the activation that follows meets a
    // component that is already off.
    r.SetEnabled(false);
    e.SetActive(true);
    engine.Step();
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"E.OnCreate"}));
    EXPECT_EQ(r.updates, 0);

    r.SetEnabled(true);
    engine.Step();
    // The log was not cleared, so the single E.OnCreate also shows that enabling later does not
    // create the component again.
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"E.OnCreate", "E.OnActivate", "E.OnStart"}));
    EXPECT_EQ(r.updates, 1);
}

TEST_F(Lifecycle, PerFrameHooksFollowEnabledAndActiveInHierarchy) {
    Entity& parent = BuildTree(true);
    auto& childRecorder = *parent.GetTransform().GetChild(0).GetEntity().GetComponent<Recorder>();
    engine.Step();
    engine.Step();
    EXPECT_EQ(childRecorder.updates, 2);
    EXPECT_EQ(childRecorder.lateUpdates, 2);

    parent.SetActive(false);
    engine.Step();
    EXPECT_EQ(childRecorder.updates, 2) << "a child of an inactive parent is not updated";
    EXPECT_FALSE(childRecorder.IsActiveAndEnabled());

    parent.SetActive(true);
    // Disabled before the next step, so the parent's return alone does not bring the update count
    // to 3.
    childRecorder.SetEnabled(false);
    engine.Step();
    EXPECT_EQ(childRecorder.updates, 2);
}

TEST_F(Lifecycle, ComponentsWithoutPerFrameHooksLeaveTheLists) {
    for (int i = 0; i < 10; ++i) engine.CreateEntity("Q").AddComponent<Quiet>();
    engine.Step();
    engine.Step();
    EXPECT_EQ(engine.LiveComponentsInLists(), 0u);
}

TEST_F(Lifecycle, PhysicsStepsFollowTheAccumulatedGameTime) {
    auto& r = engine.CreateEntity("E").AddComponent<Recorder>();
    engine.Step(); // OnStart; the first frame's time already counts
    for (int i = 0; i < 59; ++i) engine.Step();
    // One real second at time scale 1 with 0.02 s steps: 50 steps.
    EXPECT_EQ(r.physicsSteps, 50);
    // Sixty more frames make one real second, which is 0.1 s of game time at this scale: 0.1 /
    // 0.02 = 5 steps.
    Time::SetTimeScale(0.1f);
    r.physicsSteps = 0;
    for (int i = 0; i < 60; ++i) engine.Step();
    EXPECT_EQ(r.physicsSteps, 5);
}

TEST_F(Lifecycle, MaxFrameTimeCapsAHugeFrameGap) {
    // The 5 s gap is kept in realFrameTime, while frameTime is cut to maxFrameTime.
    engine.Step(5.0);
    EXPECT_FLOAT_EQ(engine.TimeData().frameTime, engine.TimeData().maxFrameTime);
    EXPECT_FLOAT_EQ(engine.TimeData().realFrameTime, 5.0f);
}

TEST_F(Lifecycle, ComponentDestroyedAloneLeavesItsEntity) {
    Entity& e = engine.CreateEntity("E");
    auto& r = e.AddComponent<Recorder>();
    engine.Step();
    HookLog().clear();
    engine.Destroy(r);
    engine.Step();
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"E.OnDeactivate", "E.OnDestroy"}));
    EXPECT_EQ(e.GetComponent<Recorder>(), nullptr);
    // The one left is a component the entity had without an AddComponent call here.
    EXPECT_EQ(e.ComponentCount(), 1u);
}

TEST(EngineTeardown, RunsDeactivateAndDestroyOnEveryLiveEntityIncludingPersistentOnes) {
    HookLog().clear();
    {
        Engine engine;
        engine.CreateEntity("Scene").AddComponent<Recorder>();
        Entity& kept = engine.CreateEntity("Kept");
        kept.AddComponent<Recorder>();
        engine.KeepAcrossLoads(kept);
        engine.Step();
        // Cleared just before the closing brace destroys the engine, so only teardown is logged.
        // Here each entity is deactivated and destroyed before the next one is touched.
        HookLog().clear();
    }
    EXPECT_EQ(HookLog(), (std::vector<std::string>{"Scene.OnDeactivate", "Scene.OnDestroy", "Kept.OnDeactivate",
                                                   "Kept.OnDestroy"}));
}

TEST(EngineTeardown, OnlyOneEngineRunsAtATime) {
    Engine engine;
    // The first engine is still alive at this point, and that is what makes the second constructor
    // throw.
    EXPECT_THROW(Engine second, std::logic_error);
}

} // namespace
} // namespace sb::test
