/*
 * Checks how components and entities are found across a small hierarchy of Root, Middle and Leaf,
 * by concrete class, by an interface or by name and tag. The fixture builds the three entities as
 * members, and each test hangs a Crate on one of them and looks it up from above, below or beside
 * it. Activity matters to the results: lookups down the tree and engine-wide finds change once
 * Middle is switched off.
 */
#include "platform/Engine.h"
#include "platform/TestComponents.h"
#include "platform/TypeRegistry.h"

#include <gtest/gtest.h>

namespace sb::test {
namespace {

struct IHurtable {
    virtual ~IHurtable() = default;
    virtual int Hurt() = 0;
};

class Crate : public Component, public IHurtable {
public:
    int Hurt() override { return ++hits; }
    int hits = 0;
};

class Lookup : public ::testing::Test {
protected:
    // Members initialise in declaration order, so engine must stay above the entities, whose
    // initialisers call Child and use it.
    Engine engine;
    Entity& root = engine.CreateEntity("Root");
    Entity& middle = Child(root, "Middle");
    Entity& leaf = Child(middle, "Leaf");

    Entity& Child(Entity& parent, const char* name) {
        Entity& e = engine.CreateEntity(name);
        e.GetTransform().SetParent(&parent.GetTransform());
        return e;
    }
};

TEST_F(Lookup, FindsByClassOrInterfaceOnSelfChildrenAndParents) {
    Crate& crate = middle.AddComponent<Crate>();
    EXPECT_EQ(root.GetComponentInChildren<IHurtable>(), &crate);
    EXPECT_EQ(leaf.GetComponentInParent<IHurtable>(), &crate);
    EXPECT_EQ(leaf.GetComponentInParent<Crate>(), &crate);
    EXPECT_EQ(root.GetComponentInParent<IHurtable>(), nullptr);
    EXPECT_EQ(leaf.GetComponent<IHurtable>(), nullptr);

    middle.SetActive(false);
    EXPECT_EQ(root.GetComponentInChildren<IHurtable>(), nullptr) << "inactive children are skipped by default";
    EXPECT_EQ(root.GetComponentInChildren<IHurtable>(true), &crate);

    std::vector<IHurtable*> all;
    leaf.AddComponent<Crate>();
    root.GetComponentsInChildren<IHurtable>(all, true);
    EXPECT_EQ(all.size(), 2u);
}

TEST_F(Lookup, RefToAnInterfaceReadsNullOnceTheComponentIsDestroyed) {
    // The cast picks the interface part of the Crate, so the Ref is built from an IHurtable
    // pointer, not a Component one.
    Ref<IHurtable> ref(static_cast<IHurtable*>(&middle.AddComponent<Crate>()));
    ASSERT_TRUE(ref);
    EXPECT_EQ(ref->Hurt(), 1);
    engine.Destroy(middle);
    engine.Step();
    EXPECT_FALSE(ref);
    EXPECT_EQ(root.GetComponentInChildren<IHurtable>(true), nullptr);
}

TEST_F(Lookup, FindEntityAndTagsSeeOnlyActiveEntities) {
    leaf.SetTag("Player");
    EXPECT_EQ(engine.FindWithTag("Player"), &leaf);
    EXPECT_EQ(engine.FindEntity("Leaf"), &leaf);
    // Only the parent is switched off; Leaf's own flag is untouched, yet it drops out of both
    // finds.
    middle.SetActive(false);
    EXPECT_EQ(engine.FindEntity("Leaf"), nullptr);
    EXPECT_EQ(engine.FindWithTag("Player"), nullptr);
}

TEST_F(Lookup, LayersComeFromTheProject) {
    const Project& p = engine.GetProject();
    EXPECT_EQ(p.NameToLayer("Ragdoll"), 8);
    EXPECT_EQ(p.LayerToName(8), "Ragdoll");
    EXPECT_EQ(p.NameToLayer("NoSuchLayer"), -1);
    EXPECT_EQ(p.LayerToName(40), "");
    EXPECT_EQ(p.GetMask({"Default", "Obstacle"}), (1u << 0) | (1u << 10));
}

} // namespace
} // namespace sb::test

using sb::test::Crate;
SB_REGISTER_COMPONENT(Crate);
