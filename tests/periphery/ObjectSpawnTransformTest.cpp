/*
 * Checks that a spawn transform records where its target stands in the world, then drops the
 * target and can place other entities there. The fixture loads a template whose marker sits under
 * a moved, turned and scaled root, so local and world placement differ. Loading does the capture,
 * ApplySettings replays it, and OnEdited is driven directly to show that an edit with no target
 * keeps the earlier record.
 */
#include "periphery/ObjectSpawnTransform.h"

#include "platform/Assets.h"
#include "platform/Engine.h"

#include <gtest/gtest.h>

namespace sb {
namespace {

// Exposes the editor hook so a test can repeat an edit on the same component.
struct EditableSpawnTransform : ObjectSpawnTransform {
    using ObjectSpawnTransform::OnEdited;
};

void ExpectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}
// A quaternion and its negation describe the same rotation, so the sign of the dot product is
// dropped before it is compared with 1.
void ExpectSameRotation(Quat a, Quat b) { EXPECT_GT(std::fabs(glm::dot(a, b)), 1 - 1e-5f); }

class ObjectSpawnTransformTest : public ::testing::Test {
protected:
    // Declared first because the two references below point into objects this engine owns.
    Engine engine{Engine::Options{STILLBLADE_TEST_DATA "/periphery", nullptr}};
    // tests/data/periphery/templates/SpawnPoint.json: a marker under a moved, turned, scaled root.
    const Entity& spawnPoint = engine.GetAssets().Template("templates/SpawnPoint");
    const ObjectSpawnTransform& spawn = *spawnPoint.GetComponent<ObjectSpawnTransform>();
    // Doubling (1, 2, 3) gives (2, 4, 6), the quarter turn about Y makes it (6, 4, -2), and adding
    // (10, 0, -4) gives (16, 4, -6).
    const Vec3 markerPosition{16, 4, -6}; // (10, 0, -4) + turn90((1, 2, 3) * 2)
    const Quat markerRotation = math::Euler(0, 90, 0) * math::Euler(30, 45, 0);
};

TEST_F(ObjectSpawnTransformTest, LoadingTheTemplateCapturesTheTargetsWorldPlacementAndClearsIt) {
    EXPECT_EQ(spawn.targetObject.Get(), nullptr);
    ExpectNear(spawn.spawnSettings.position, markerPosition);
    ExpectSameRotation(spawn.spawnSettings.rotation, markerRotation);
}

TEST_F(ObjectSpawnTransformTest, ApplyingGivesAnyEntityTheCapturedWorldPlacementWhateverItsParent) {
    Entity& parent = engine.CreateEntity("Parent");
    parent.GetTransform().SetPosition({-3, 7, 1});
    parent.GetTransform().SetRotation(math::Euler(10, -70, 25));
    parent.GetTransform().SetLocalScale({0.5f, 3, 1.5f});
    Entity& root = engine.CreateEntity("Root");
    Entity& child = engine.CreateEntity("Child");
    child.GetTransform().SetParent(&parent.GetTransform(), false);

    ObjectSpawnTransform& copy = Instantiate(spawn);
    EXPECT_EQ(copy.targetObject.Get(), nullptr) << "an instance carries the record, not the target";
    // One target has no parent and the other a skewed, scaled one; equal results show that world
    // values are written.
    for (Entity* target : {&root, &child}) {
        copy.ApplySettings(*target);
        ExpectNear(target->GetTransform().Position(), markerPosition);
        ExpectSameRotation(target->GetTransform().Rotation(), markerRotation);
    }
}

TEST_F(ObjectSpawnTransformTest, AnEditWithoutANewTargetRecordsNothing) {
    Entity& marker = engine.CreateEntity("Marker");
    marker.GetTransform().SetPosition({1, 2, 3});
    auto& edited = engine.CreateEntity("Spawn").AddComponent<EditableSpawnTransform>();
    edited.targetObject = &marker;
    edited.OnEdited();
    EXPECT_EQ(edited.targetObject.Get(), nullptr);
    ExpectNear(edited.spawnSettings.position, {1, 2, 3});

    // The marker moves while targetObject is already null, so a second edit that still followed it
    // would record (9, 9, 9).
    marker.GetTransform().SetPosition({9, 9, 9});
    edited.OnEdited();
    ExpectNear(edited.spawnSettings.position, {1, 2, 3});
}

} // namespace
} // namespace sb
