/*
 * Checks lookups by scene name and by project layer against a test project. Scene search is a
 * case-sensitive substring match that returns the first loaded scene in list order, and layers
 * translate both ways between name and index.
 */
#include "core/LayerNames.h"
#include "core/LayerUtills.h"
#include "core/SceneUtills.h"

#include "platform/Engine.h"

#include <gtest/gtest.h>

#include <string>

namespace sb {
namespace {

Engine::Options WithTestProject() { return Engine::Options{std::string(STILLBLADE_TEST_DATA) + "/core", nullptr}; }

TEST(SceneUtillsTest, FirstLoadedSceneWhoseNameContainsTheText) {
    Engine engine(WithTestProject());
    engine.Scenes().CreateScene("MainMenu");
    auto loading = engine.Scenes().LoadSceneAsync(2); // "LoadingLevel", held back
    // While activation is held back the scene does not count as loaded, so "Level" must find
    // "Level 1" although "LoadingLevel" was requested earlier.
    loading->activationAllowed = false;
    engine.Scenes().CreateScene("Level 1");
    engine.Scenes().CreateScene("Level 2");
    engine.Step();
    struct Case {
        const char* text;
        const char* expected; // null: no scene
    } cases[] = {{"Level", "Level 1"}, {"Menu", "MainMenu"}, {"level", nullptr}, {"Level 3", nullptr}};
    for (const Case& c : cases) {
        Scene* s = SceneUtills::GetActiveScene(c.text);
        // The null check turns a missing scene into a failed comparison instead of a crash.
        if (c.expected) EXPECT_EQ(s ? s->Name() : "", c.expected) << c.text;
        else EXPECT_EQ(s, nullptr) << c.text;
    }
    loading->activationAllowed = true;
    engine.Step();
    ASSERT_NE(SceneUtills::GetActiveScene("Level"), nullptr);
    // Once activated, the scene keeps the place of its request, ahead of "Level 1", and becomes
    // the first match.
    EXPECT_EQ(SceneUtills::GetActiveScene("Level")->Name(), "LoadingLevel");
}

TEST(LayerUtillsTest, NamesAndIndicesOfTheProjectLayers) {
    Engine engine(WithTestProject());
    struct Case {
        const char* name;
        int index;
    } cases[] = {{LayerNames::RagdollLayerName, 8},
                 {LayerNames::CharacterLayerName, 9},
                 {LayerNames::ObstacleLayerName, 10},
                 {LayerNames::DamageObstacleLayerName, 11}};
    for (const Case& c : cases) {
        EXPECT_EQ(LayerUtills::GetLayer(c.name), c.index) << c.name;
        EXPECT_EQ(LayerUtills::GetLayer(c.index), c.name) << c.index;
    }
    // An unknown name, here wrong only in its case, gives -1, and an index without a layer gives
    // an empty name.
    EXPECT_EQ(LayerUtills::GetLayer("ragdoll"), -1);
    EXPECT_EQ(LayerUtills::GetLayer(40), "");
}

} // namespace
} // namespace sb
