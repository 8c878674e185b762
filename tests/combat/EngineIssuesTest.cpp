// Engine behaviour the combat code works around. These tests state what the engine should do and
// fail today, so they are disabled; run them with --gtest_also_run_disabled_tests.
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
        f.Require(needed.Get() != nullptr, "needed", "is required");
    }
};
SB_REGISTER_COMPONENT(NeedsACollider);

// Fields::Require is documented as the place for authoring checks, right after the fields. But
// FileLoader resolves references only in ResolveAll, after every Reflect of the file has run, so
// a Ref field reads as empty at that point even when the file sets it: a required reference
// cannot be checked there, and a check that tries refuses every correct file.
// HealthComponent::Reflect checks that the reference was written instead.
TEST(EngineIssuesTest, DISABLED_RequireSeesAReferenceTheFileSets) {
    Engine engine(Engine::Options{STILLBLADE_TEST_DATA "/combat", nullptr});
    EXPECT_NO_THROW(engine.GetAssets().Template("templates/NeedsAColliderSet"));
}

} // namespace
} // namespace sb
