#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/Collider.h"

#include <gtest/gtest.h>

namespace sb {
namespace {

struct NeedsACollider : Component {
    Ref<Collider> needed;
    void Reflect(Fields& f) override {
        f("needed", needed);
        f.RequireRef("needed", needed, "is required");
    }
};
SB_REGISTER_COMPONENT(NeedsACollider);

// References resolve after the whole file is built; a required one is checked by what the file says.
TEST(RequiredReferences, AReferenceTheFileSetsPassesTheCheck) {
    Engine engine(Engine::Options{STILLBLADE_TEST_DATA "/combat", nullptr});
    EXPECT_NO_THROW(engine.GetAssets().Template("templates/NeedsAColliderSet"));
}

} // namespace
} // namespace sb
