/*
 * Loads and unloads scenes by build index over asset files on disk, and checks the scene table,
 * entity lookup and the number of live objects. Frames advance when a test calls engine.Step(), so
 * it can look at the state between asking for background work and its completion. The hook log is
 * shared by the tests, so it is emptied before each one.
 */
#include "platform/LoadError.h"
#include "platform/Engine.h"
#include "platform/TestComponents.h"

#include <gtest/gtest.h>

namespace sb::test {
namespace {

const std::filesystem::path Fixture = std::filesystem::path(STILLBLADE_TEST_DATA) / "platform/assets";

class Scenes : public ::testing::Test {
protected:
    void SetUp() override { HookLog().clear(); }
    Engine engine{Engine::Options{Fixture, nullptr}};
    // Bound to the engine above, so it must stay declared after it: members are initialised in
    // declaration order.
    SceneManager& scenes = engine.Scenes();
};

TEST_F(Scenes, BackgroundLoadCompletesOnlyAfterActivationIsAllowed) {
    scenes.LoadScene(0);
    auto op = scenes.LoadSceneAsync(1);
    // Set before any Step, because a single Step is enough to activate the scene once that is
    // allowed.
    op->activationAllowed = false;
    ASSERT_EQ(scenes.SceneCount(), 2u);
    EXPECT_EQ(scenes.GetSceneAt(1).Name(), "Second");
    EXPECT_FALSE(scenes.GetSceneAt(1).IsLoaded()) << "a loading scene is in the table but not loaded";
    for (int i = 0; i < 10; ++i) engine.Step();
    EXPECT_FALSE(op->isDone);
    EXPECT_FLOAT_EQ(op->progress, 0.9f);
    EXPECT_EQ(engine.FindEntity("SecondThing"), nullptr) << "nothing of a held scene runs";
    EXPECT_EQ(std::count(HookLog().begin(), HookLog().end(), "SecondThing.OnCreate"), 0);

    op->activationAllowed = true;
    engine.Step();
    EXPECT_TRUE(op->isDone);
    EXPECT_TRUE(scenes.GetSceneAt(1).IsLoaded());
    EXPECT_NE(engine.FindEntity("SecondThing"), nullptr);
    EXPECT_EQ(op->scene.Get(), &scenes.GetSceneAt(1));
}

TEST_F(Scenes, UnloadDestroysTheSceneButNotWhatSurvivesLoads) {
    Scene& main = scenes.LoadScene(0);
    Scene& second = scenes.LoadScene(1);
    Entity& kept = *engine.FindEntity("SecondThing");
    engine.KeepAcrossLoads(kept);
    Ref<Scene> secondRef(second);
    // Counted after the move to the persistent scene, so the kept entity is in both counts and
    // cannot hide or fake the drop of one.
    const size_t before = ObjectSlots::LiveCount();

    auto op = scenes.UnloadSceneAsync(1);
    EXPECT_FALSE(op->isDone);
    engine.Step();
    EXPECT_TRUE(op->isDone);
    EXPECT_FALSE(secondRef);
    EXPECT_EQ(scenes.SceneCount(), 1u);
    EXPECT_EQ(&scenes.GetSceneAt(0), &main);
    ASSERT_NE(engine.FindEntity("SecondThing"), nullptr);
    EXPECT_EQ(kept.GetScene(), &engine.PersistentScene());
    EXPECT_EQ(ObjectSlots::LiveCount(), before - 1) << "only the scene object itself went away";

    scenes.UnloadSceneAsync(0);
    engine.Step();
    EXPECT_EQ(scenes.SceneCount(), 0u);
    EXPECT_EQ(engine.FindEntity("World"), nullptr);
}

TEST_F(Scenes, RepeatedLoadAndUnloadLeavesNothingBehind) {
    scenes.LoadScene(0);
    engine.Step();
    // One object left behind per round would show as 20 extra after the loop.
    const size_t objects = ObjectSlots::LiveCount();
    for (int i = 0; i < 20; ++i) {
        scenes.LoadSceneAsync(1);
        engine.Step();
        scenes.UnloadSceneAsync(1);
        engine.Step();
    }
    EXPECT_EQ(ObjectSlots::LiveCount(), objects);
    EXPECT_EQ(scenes.SceneCount(), 1u);
}

TEST_F(Scenes, BadBuildIndexIsAClearError) {
    EXPECT_THROW(scenes.LoadScene(7), LoadError);
    // The blocking load throws, while the background one reports through its operation, which is
    // done without a Step.
    auto op = scenes.LoadSceneAsync(-1);
    EXPECT_TRUE(op->isDone);
    EXPECT_NE(op->error.find("no scene at build index -1"), std::string::npos);
}

} // namespace
} // namespace sb::test
