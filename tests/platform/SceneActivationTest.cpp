#include "platform/Engine.h"
#include "platform/TypeRegistry.h"

#include <gtest/gtest.h>

namespace sb {

// Moves its entity to the persistent scene as soon as it is created, as a manager does.
class PersistOnCreateProbe : public Component {
protected:
    void OnCreate() override { KeepAcrossLoads(GetEntity()); }
};
SB_REGISTER_COMPONENT(PersistOnCreateProbe);

namespace {

// A root's OnCreate may take itself out of the scene's root list; the next root must still wake.
TEST(SceneActivation, ARootThatMovesToThePersistentSceneDoesNotSkipTheNextRoot) {
    for (bool async : {false, true}) {
        Engine engine(Engine::Options{STILLBLADE_TEST_DATA "/platform", nullptr});
        if (async) {
            engine.Scenes().LoadSceneAsync(0);
            engine.Step();
        } else {
            engine.Scenes().LoadScene(0);
        }
        ASSERT_NE(engine.FindEntity("Mover"), nullptr) << (async ? "async" : "at once");
        EXPECT_NE(engine.FindEntity("Second"), nullptr) << (async ? "async" : "at once");
    }
}

} // namespace
} // namespace sb
