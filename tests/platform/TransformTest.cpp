/*
 * Checks how transforms place entities in a tree: reparenting, sibling order, axes, activation,
 * and the world poses that are kept between reads. The first tests compare against hand-worked
 * values within a tolerance. The later ones recompute a pose with WalkFromRoot and compare it by
 * SameBits, so a kept pose that went stale, or was rounded another way, fails. Those tests read
 * World() before they change the tree; without that read there might be no kept pose to go stale.
 */
#include "platform/Assets.h"
#include "platform/Engine.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace sb {
namespace {

class Transforms : public ::testing::Test {
protected:
    // The entity has no parent yet, so the world position and angles set here are its local ones
    // too. A later SetParent(..., false) therefore reads these same numbers as relative to the new
    // parent.
    Entity& Make(const char* name, Vec3 pos, Vec3 euler = {0, 0, 0}, Vec3 scale = {1, 1, 1}) {
        Entity& e = engine.CreateEntity(name);
        e.GetTransform().SetPosition(pos);
        e.GetTransform().SetEulerAngles(euler);
        e.GetTransform().SetLocalScale(scale);
        return e;
    }
    // gtest builds a new fixture for each test, so entities made in one test are not in the tree
    // of the next.
    Engine engine;
};

TEST_F(Transforms, ReparentingKeepsWorldOrLocalPlacementAsAsked) {
    Entity& parent = Make("Parent", {10, 0, 0}, {0, 90, 0}, {2, 2, 2});
    Entity& keepWorld = Make("World", {10, 0, 2});
    Entity& keepLocal = Make("Local", {1, 0, 0});

    // The offset from the parent is (0, 0, 2). Undoing the 90 degree turn about y gives (-2, 0,
    // 0), and undoing the scale of 2 gives the local (-1, 0, 0). The world scale stays 1, so the
    // local scale has to become a half.
    keepWorld.GetTransform().SetParent(&parent.GetTransform(), true);
    EXPECT_TRUE(math::VecEquals(keepWorld.GetTransform().Position(), {10, 0, 2}));
    EXPECT_TRUE(math::VecEquals(keepWorld.GetTransform().LocalPosition(), {-1, 0, 0}));
    EXPECT_TRUE(math::VecEquals(keepWorld.GetTransform().WorldScale(), {1, 1, 1}));
    EXPECT_TRUE(math::VecEquals(keepWorld.GetTransform().Forward(), {0, 0, 1}));

    keepLocal.GetTransform().SetParent(&parent.GetTransform(), false);
    EXPECT_TRUE(math::VecEquals(keepLocal.GetTransform().LocalPosition(), {1, 0, 0}));
    // One unit along the parent's local x: rotated 90 degrees about y and scaled by 2.
    EXPECT_TRUE(math::VecEquals(keepLocal.GetTransform().Position(), {10, 0, -2}));

    // With the second argument left out the world placement is kept: keeping the local one would
    // put the entity at (-1, 0, 0).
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

    // A is already a child of Parent, so this would close a loop. The refusal must leave the tree
    // as it was: Parent still a root, and B still found beneath it.
    parent.GetTransform().SetParent(&a.GetTransform());
    EXPECT_EQ(parent.Parent(), nullptr) << "an entity cannot become the child of its own child";
    EXPECT_EQ(parent.GetTransform().Find("B"), &b.GetTransform());
}

TEST_F(Transforms, AxesCanBeReadAndSet) {
    Transform& t = Make("T", {}).GetTransform();
    // Turning forward from z to x is a yaw of 90 degrees, which carries right from x to -z and
    // leaves up alone. After SetUp and SetRight only the axis just set is checked; where the other
    // two end up is not pinned down here.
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
    off.SetActive(false);
    Entity& child = engine.CreateEntity("Child");
    // Only the parent is switched off. The child's own flag is untouched, which is why it is
    // active again once it leaves.
    child.GetTransform().SetParent(&off.GetTransform());
    EXPECT_FALSE(child.ActiveInHierarchy());
    child.GetTransform().SetParent(nullptr);
    EXPECT_TRUE(child.ActiveInHierarchy());
}

// The world pose as a walk from the root down gives it, the rotation normalized at the end: what
// a kept pose must equal to the bit, however the tree changed since it was kept.
Transform::WorldPose WalkFromRoot(const Transform& t) {
    std::vector<const Transform*> chain;
    for (const Transform* at = &t; at; at = at->Parent()) chain.push_back(at);
    Transform::WorldPose pose;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        // Position comes first because a local position is measured in the parent's frame:
        // rotation and scale must still hold only the ancestors' product. The grouping matters as
        // well, since float products grouped otherwise can differ in the last bit.
        pose.position += pose.rotation * (pose.scale * (*it)->LocalPosition());
        pose.rotation = pose.rotation * (*it)->LocalRotation();
        pose.scale *= (*it)->LocalScale();
    }
    // The positions above were turned by the product before normalizing. Normalizing at each step
    // instead could round differently and break the bitwise comparison.
    pose.rotation = glm::normalize(pose.rotation);
    return pose;
}

// Stricter than ==: 0 and -0 count as different. The fields are compared one by one, so padding
// between them cannot matter.
bool SameBits(const Transform::WorldPose& a, const Transform::WorldPose& b) {
    return std::memcmp(&a.position, &b.position, sizeof a.position) == 0 &&
           std::memcmp(&a.rotation, &b.rotation, sizeof a.rotation) == 0 &&
           std::memcmp(&a.scale, &b.scale, sizeof a.scale) == 0;
}

// A tree root > mid > leaf beside another root, every pose read (and so kept) before each change:
// after it, every transform's pose is the walk's, to the bit.
TEST_F(Transforms, KeptWorldPosesFollowEveryChangeAboveThem) {
    struct Tree {
        Entity* root;
        Entity* mid;
        Entity* leaf;
        Entity* other;
    };
    const std::vector<std::pair<const char*, std::function<void(Engine&, Tree&)>>> changes = {
        {"root moved", [](Engine&, Tree& t) { t.root->GetTransform().SetLocalPosition({4, -1, 2}); }},
        {"root turned", [](Engine&, Tree& t) { t.root->GetTransform().SetLocalEulerAngles({10, 70, -5}); }},
        {"root scaled", [](Engine&, Tree& t) { t.root->GetTransform().SetLocalScale({2, 0.5f, 3}); }},
        {"mid placed in world", [](Engine&, Tree& t) { t.mid->GetTransform().SetPositionAndRotation({1, 2, 3}, math::Euler({0, 33, 0})); }},
        {"mid turned in world", [](Engine&, Tree& t) { t.mid->GetTransform().SetRotation(math::Euler({45, 0, 0})); }},
        {"mid rotated by itself", [](Engine&, Tree& t) { t.mid->GetTransform().Rotate({0, 1, 0}, 20); }},
        {"leaf translated", [](Engine&, Tree& t) { t.leaf->GetTransform().Translate({0, 0, 1}); }},
        {"mid under the other root, world kept", [](Engine&, Tree& t) { t.mid->GetTransform().SetParent(&t.other->GetTransform(), true); }},
        {"mid under the other root, local kept", [](Engine&, Tree& t) { t.mid->GetTransform().SetParent(&t.other->GetTransform(), false); }},
        {"mid made a root", [](Engine&, Tree& t) { t.mid->GetTransform().SetParent(nullptr, false); }},
        {"leaf written with its own values", [](Engine&, Tree& t) {
             // Rewrites what is already there, the one case here meant to leave the leaf's pose as
             // it was.
             Transform& l = t.leaf->GetTransform();
             l.SetLocalPosition(l.LocalPosition());
             l.SetLocalRotation(l.LocalRotation());
             l.SetLocalScale(l.LocalScale());
         }},
    };
    for (const auto& [name, change] : changes) {
        // Each change gets a new tree, so no change builds on the one before. The older trees stay
        // in the engine under the same names, hence the pointers in Tree rather than a lookup by
        // name.
        Entity& root = Make("Root", {1, 0, 0}, {0, 30, 0}, {1, 2, 1});
        Entity& mid = Make("Mid", {0, 1, 0}, {20, 0, 0});
        Entity& leaf = Make("Leaf", {0.5f, 0, 2}, {0, 0, 15}, {0.5f, 0.5f, 0.5f});
        Entity& other = Make("Other", {-3, 0, 5}, {0, -60, 0}, {1, 1, 2});
        mid.GetTransform().SetParent(&root.GetTransform(), false);
        leaf.GetTransform().SetParent(&mid.GetTransform(), false);
        Tree tree{&root, &mid, &leaf, &other};
        for (Entity* e : {&root, &mid, &leaf, &other}) (void)e->GetTransform().World();
        // Taken after the poses were read and before the change, as the mark a reader of the leaf
        // would hold.
        const uint64_t leafWorld = leaf.GetTransform().WorldVersion();
        const Transform::WorldPose leafBefore = leaf.GetTransform().World();

        change(engine, tree);
        for (Entity* e : {&root, &mid, &leaf, &other})
            EXPECT_TRUE(SameBits(e->GetTransform().World(), WalkFromRoot(e->GetTransform()))) << name << ": " << e->Name();
        // The version check runs one way: a changed pose must change the version. For an unchanged
        // pose nothing is asked here; the next test covers that.
        if (SameBits(leafBefore, leaf.GetTransform().World()))
            continue;
        EXPECT_NE(leaf.GetTransform().WorldVersion(), leafWorld) << name << ": a reader of the leaf would miss the change";
    }
}

// A write of the values a transform already has changes no pose, so it leaves the world version
// (a reader's cue) alone; the transform's own version still counts the write.
TEST_F(Transforms, WritingTheSameValuesCountsAsAWriteButChangesNoWorldPose) {
    Entity& parent = Make("Parent", {1, 2, 3}, {0, 40, 0});
    Entity& child = Make("Child", {0, 0, 1});
    child.GetTransform().SetParent(&parent.GetTransform(), false);
    Transform& t = child.GetTransform();
    (void)t.World();
    const uint64_t version = t.Version(), world = t.WorldVersion();
    // One write above the child and one on the child itself: neither may move the child's world
    // version, while its own write must raise Version().
    parent.GetTransform().SetLocalPosition(parent.GetTransform().LocalPosition());
    t.SetLocalRotation(t.LocalRotation());
    EXPECT_EQ(t.WorldVersion(), world);
    EXPECT_GT(t.Version(), version);
    parent.GetTransform().SetLocalPosition({1, 2, 3.5f});
    // Asked before World() is read again, so the parent's move has to show in the child's version
    // without a pose read to trigger it.
    EXPECT_NE(t.WorldVersion(), world);
    EXPECT_TRUE(SameBits(t.World(), WalkFromRoot(t)));
}

// Deeper than the list a refresh keeps on its way up (and than a loader allows): the deepest
// pose is still the walk's after the root moved.
TEST_F(Transforms, AVeryDeepChainRefreshesWhole) {
    // Links 0 to 149, each the only child of the one before.
    std::vector<Entity*> chain{&Make("Link0", {1, 0, 0}, {0, 5, 0})};
    for (int i = 1; i < 150; ++i) {
        Entity& e = Make("Link", {0, 0.1f, 0.2f}, {0, 5, 1});
        e.GetTransform().SetParent(&chain.back()->GetTransform(), false);
        chain.push_back(&e);
    }
    (void)chain.back()->GetTransform().World();
    chain.front()->GetTransform().SetLocalPosition({-2, 0, 0});
    // A second change halfway down, so the refresh meets changes at two depths. Link 40 lies above
    // it and is reached by the root's move alone; it is read after the deepest link, whose way up
    // passes through it.
    chain[70]->GetTransform().SetLocalScale({1, 1.01f, 1});
    EXPECT_TRUE(SameBits(chain.back()->GetTransform().World(), WalkFromRoot(chain.back()->GetTransform())));
    EXPECT_TRUE(SameBits(chain[40]->GetTransform().World(), WalkFromRoot(chain[40]->GetTransform())));
}

// A copy made under a parent is placed by that parent from its first read.
TEST_F(Transforms, AnInstanceMadeUnderAParentIsPlacedByIt) {
    Entity& original = Make("Original", {1, 0, 0});
    Entity& child = Make("Inner", {0, 1, 0});
    child.GetTransform().SetParent(&original.GetTransform(), false);
    (void)child.GetTransform().World();
    Entity& parent = Make("Parent", {10, 0, 0}, {0, 90, 0});
    // The inner child's pose was read under Original, at (1, 1, 0), and must not be what the copy
    // reports. The copy keeps its local (1, 0, 0), which the parent's turn makes (0, 0, -1), so it
    // stands at (10, 0, -1) and its inner child one higher, at (10, 1, -1).
    Entity& copy = Instantiate(original, &parent.GetTransform());
    Transform& inner = copy.GetTransform().GetChild(0);
    EXPECT_TRUE(SameBits(inner.World(), WalkFromRoot(inner)));
    EXPECT_TRUE(math::VecEquals(inner.Position(), {10, 1, -1}));
}

} // namespace
} // namespace sb
