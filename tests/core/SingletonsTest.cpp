/*
 * Checks how managers are found or created, and that they and kept entities outlive the scenes
 * they came from. A manager is either created on first request or taken from an entity already in
 * the scene, and in both cases it ends up in the persistent scene. The delicate moment is a root
 * moving there while its old scene is still activating its roots, which must not cost a neighbour
 * its activation. Instances belong to one engine run, so each test builds its own engine first.
 */
#include "core/CustomUpdater.h"
#include "core/DelayManager.h"
#include "core/DontDestroyEntity.h"
#include "core/EventsManager.h"

#include "platform/Engine.h"
#include "platform/TypeRegistry.h"

#include <gtest/gtest.h>

#include <string>

namespace sb {
namespace {

// Reads the update loop's instance while its own scene is still activating.
struct ReadsUpdaterOnCreate : Component {
    void OnCreate() override { found = CustomUpdater::Instance(); }
    CustomUpdater* found = nullptr;
};
// Registration lets the scene file create this component by its type name.
SB_REGISTER_COMPONENT(ReadsUpdaterOnCreate);

Engine::Options WithTestProject() { return Engine::Options{std::string(STILLBLADE_TEST_DATA) + "/core", nullptr}; }

// Looks at root entities only; a count above one reveals a second manager made beside the first.
size_t CountNamed(const Scene& scene, const std::string& name) {
    size_t n = 0;
    for (size_t i = 0; i < scene.RootCount(); ++i) n += scene.Root(i).Name() == name;
    return n;
}

TEST(SingletonTest, InstanceIsResolvedOncePerRun) {
    Engine engine;
    DelayManager* first = DelayManager::Instance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(DelayManager::Instance(), first);
    EXPECT_EQ(CountNamed(engine.PersistentScene(), "DelayManager"), 1u);
    EXPECT_EQ(&EventsManager::Instance(), &EventsManager::Instance());
}

TEST(SingletonTest, CreatedManagerSurvivesTheUnloadOfEveryScene) {
    Engine engine;
    Scene& level = engine.Scenes().CreateScene("Level 1");
    CustomUpdater* updater = CustomUpdater::Instance();
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(updater->GetEntity().Name(), "CustomUpdater");
    engine.Scenes().UnloadSceneAsync(level);
    // The unload is only requested above; the step carries it out before the scene count is read.
    engine.Step();
    EXPECT_EQ(engine.Scenes().SceneCount(), 0u);
    EXPECT_EQ(CustomUpdater::Instance(), updater);
    EXPECT_TRUE(updater->GetEntity().ActiveInHierarchy());
}

TEST(SingletonTest, NamedEntityInTheFirstSceneIsTakenWhileTheSceneActivates) {
    Engine engine(WithTestProject());
    Scene& scene = engine.Scenes().LoadScene(1);
    Entity* caller = engine.FindEntity("Caller");
    ASSERT_NE(caller, nullptr);
    // The load has finished by now, so OnCreate has already stored what it found.
    CustomUpdater* updater = caller->GetComponent<ReadsUpdaterOnCreate>()->found;
    ASSERT_NE(updater, nullptr);
    EXPECT_EQ(CustomUpdater::Instance(), updater);
    EXPECT_EQ(updater->GetEntity().GetScene(), &engine.PersistentScene());
    // Exactly one means the scene's own entity was adopted and no second one was created.
    EXPECT_EQ(CountNamed(engine.PersistentScene(), "CustomUpdater"), 1u);
    // Every other root of the scene came to life although one left it mid-activation.
    for (size_t i = 0; i < scene.RootCount(); ++i)
        EXPECT_TRUE(scene.Root(i).ActiveInHierarchy()) << scene.Root(i).Name();
    EXPECT_NE(engine.FindEntity("After"), nullptr);
}

TEST(DontDestroyEntityTest, EntityOutlivesItsSceneAndTheNextRootStillActivates) {
    // Loading at once and loading in the background activate the roots in separate code, so each
    // path is tried, with an engine of its own.
    for (bool async : {false, true}) {
        SCOPED_TRACE(async ? "loaded in the background" : "loaded at once");
        Engine engine(WithTestProject());
        if (async) {
            engine.Scenes().LoadSceneAsync(0);
            engine.Step();
        } else {
            engine.Scenes().LoadScene(0);
        }
        EXPECT_NE(engine.FindEntity("Second"), nullptr);
        EXPECT_NE(engine.FindEntity("Third"), nullptr);
        engine.Scenes().UnloadSceneAsync(0);
        engine.Step();
        Entity* kept = engine.FindEntity("Kept");
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->GetScene(), &engine.PersistentScene());
        EXPECT_EQ(engine.FindEntity("Second"), nullptr);
        EXPECT_EQ(engine.PersistentScene().RootCount(), 1u); // the stand-in went at the end of the frame
    }
}

} // namespace
} // namespace sb
