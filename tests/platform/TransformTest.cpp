/*
 * Checks what happens to transforms when entities are reparented, reordered and turned: which
 * placement is kept, which parent links are refused, how the axes follow the rotation, and how an
 * inactive parent affects its children. The fixture holds the engine, so each test starts with a
 * new one and builds its own small hierarchy.
 */
#include "platform/Engine.h"

#include <gtest/gtest.h>

namespace sb {
namespace {

class Transforms : public ::testing::Test {
protected:
    // Sets the world position but the local scale; the new entity has no parent yet, so the two
    // spaces agree.
    Entity& Make(const char* name, Vec3 pos, Vec3 euler = {0, 0, 0}, Vec3 scale = {1, 1, 1}) {
        Entity& e = engine.CreateEntity(name);
        e.GetTransform().SetPosition(pos);
        e.GetTransform().SetEulerAngles(euler);
        e.GetTransform().SetLocalScale(scale);
        return e;
    }
    Engine engine;
};

TEST_F(Transforms, ReparentingKeepsWorldOrLocalPlacementAsAsked) {
    Entity& parent = Make("Parent", {10, 0, 0}, {0, 90, 0}, {2, 2, 2});
    Entity& keepWorld = Make("World", {10, 0, 2});
    Entity& keepLocal = Make("Local", {1, 0, 0});

    keepWorld.GetTransform().SetParent(&parent.GetTransform(), true);
    EXPECT_TRUE(math::VecEquals(keepWorld.GetTransform().Position(), {10, 0, 2}));
    // The world offset from the parent is (0, 0, 2). Undoing the 90 degrees about y gives (-2, 0,
    // 0), and dividing by the scale of 2 leaves (-1, 0, 0).
    EXPECT_TRUE(math::VecEquals(keepWorld.GetTransform().LocalPosition(), {-1, 0, 0}));
    EXPECT_TRUE(math::VecEquals(keepWorld.GetTransform().WorldScale(), {1, 1, 1}));
    EXPECT_TRUE(math::VecEquals(keepWorld.GetTransform().Forward(), {0, 0, 1}));

    keepLocal.GetTransform().SetParent(&parent.GetTransform(), false);
    EXPECT_TRUE(math::VecEquals(keepLocal.GetTransform().LocalPosition(), {1, 0, 0}));
    // One unit along the parent's local x: rotated 90 degrees about y and scaled by 2.
    EXPECT_TRUE(math::VecEquals(keepLocal.GetTransform().Position(), {10, 0, -2}));

    // With the flag left out the world placement is kept; keeping the local one would put the
    // entity at (-1, 0, 0).
    keepWorld.GetTransform().SetParent(nullptr);
    EXPECT_TRUE(math::VecEquals(keepWorld.GetTransform().Position(), {10, 0, 2}));
    EXPECT_EQ(keepWorld.Parent(), nullptr);
}

TEST_F(Transforms, ChildrenKeepTheirOrderAndCyclesAreRefused) {
    Entity& parent = Make("Parent", {});
    Entity& a = Make("A", {});
    Entity& b = Make("B", {});
    a.GetTransform().SetParent(&parent.GetTransform());
    b.GetTransform().SetParent(&parent.GetTransform());
    EXPECT_EQ(&parent.GetTransform().GetChild(0), &a.GetTransform());
    b.GetTransform().SetSiblingIndex(0);
    EXPECT_EQ(&parent.GetTransform().GetChild(0), &b.GetTransform());
    EXPECT_EQ(a.GetTransform().SiblingIndex(), 1);

    // The parent already has A as its child, so this would close a loop. The call must leave the
    // hierarchy as it was, which finding B below confirms.
    parent.GetTransform().SetParent(&a.GetTransform());
    EXPECT_EQ(parent.Parent(), nullptr) << "an entity cannot become the child of its own child";
    EXPECT_EQ(parent.GetTransform().Find("B"), &b.GetTransform());
}

TEST_F(Transforms, AxesCanBeReadAndSet) {
    Transform& t = Make("T", {}).GetTransform();
    t.SetForward({1, 0, 0});
    EXPECT_TRUE(math::VecEquals(t.Forward(), {1, 0, 0}));
    EXPECT_TRUE(math::VecEquals(t.Right(), {0, 0, -1}));
    EXPECT_TRUE(math::VecEquals(t.Up(), {0, 1, 0}));
    t.SetUp({0, 0, 1});
    EXPECT_TRUE(math::VecEquals(t.Up(), {0, 0, 1}));
    t.SetRight({0, 1, 0});
    EXPECT_TRUE(math::VecEquals(t.Right(), {0, 1, 0}));
    t.SetEulerAngles({0, 45, 0});
    EXPECT_NEAR(t.EulerAngles().y, 45, 1e-3);
}

TEST_F(Transforms, ReparentingUpdatesActivation) {
    Entity& off = engine.CreateEntity("Off");
    // Only the parent's own flag is cleared; the child's stays set, so detaching it is enough to
    // make it active again.
    off.SetActive(false);
    Entity& child = engine.CreateEntity("Child");
    child.GetTransform().SetParent(&off.GetTransform());
    EXPECT_FALSE(child.ActiveInHierarchy());
    child.GetTransform().SetParent(nullptr);
    EXPECT_TRUE(child.ActiveInHierarchy());
}

} // namespace
} // namespace sb
