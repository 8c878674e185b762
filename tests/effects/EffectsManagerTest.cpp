/*
 * Plays effects through the spawn helpers and checks when they switch off, how replays and copies
 * behave, and what is left after a cancel. A spawn either plays the given system in place or plays
 * a copy under the effects root, and returns a handle with the effect and its pending switch-off.
 * That switch-off is a routine on game time or a timer on real time, depending on the spawn info.
 * Simulated time passes only through engine steps, so checks sit a little before and after each
 * deadline.
 */
#include "effects/EffectsManager.h"

#include "core/CustomUpdater.h"
#include "core/DelayManager.h"
#include "effects/Effect.h"
#include "effects/EffectType.h"
#include "effects/EffectsUtills.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Time.h"
#include "platform/particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include <string>

namespace sb {
namespace {

// Positions and scales are worked out through parent transforms, so float rounding rules out exact
// equality.
bool Near(Vec3 a, Vec3 b) { return glm::length(a - b) < 1e-4f; }

// Authored effects as a level holds them: a particle system that would start by itself, switched
// off on activation until something spawns it. Frames are 0.05 s of real time.
class EffectsTest : public ::testing::Test {
protected:
    static constexpr double Tick = 0.05;

    // The locator is static and outlives the fixture, while the tests give it lambdas that refer
    // to entities of this engine. Left in place, it would lead the next test to a destroyed root.
    void TearDown() override { EffectsManager::SetEffectsRootLocator(nullptr); }

    ParticleSystem& MakeSystem(const char* name, Transform* parent = nullptr) {
        Entity& e = engine.CreateEntity(name);
        // The entity is off while the component is added, so looping is set before the system can
        // start. It is then activated once and switched off by TryDisable, as a level would do it.
        e.SetActive(false);
        if (parent) e.GetTransform().SetParent(parent, false);
        auto& ps = e.AddComponent<ParticleSystem>();
        ps.looping = true;
        e.SetActive(true);
        EffectsUtills::TryDisable(&ps);
        return ps;
    }
    void Seconds(double realSeconds) {
        // Adding 0.5 rounds to the nearest frame. 0.6 / 0.05 comes out just under 12 in floating
        // point, and plain truncation would run 11 frames.
        for (int i = 0, n = static_cast<int>(realSeconds / Tick + 0.5); i < n; ++i) engine.Step(Tick);
    }
    // The fields are filled by position. The first flag is false here, which plays the system
    // itself instead of a copy.
    static EffectSpawnInfo InPlace(ParticleSystem& ps, float lifeTime = 1, bool isUnscaled = false) {
        return EffectSpawnInfo{Ref<ParticleSystem>(&ps), false, true, lifeTime, isUnscaled};
    }
    // Use this only while the effect's entity exists, since it follows the reference without a
    // check.
    static bool IsOn(const SpawnedEffectHandle& h) { return h->Effect->GetEntity().ActiveInHierarchy(); }

    // The engine must stay declared before the manager, which is looked up during construction.
    Engine engine;
    EffectsManager& manager = *EffectsManager::Instance();
};

TEST_F(EffectsTest, AMissingSystemIsReportedAndPlaysNothing) {
    ParticleSystem& gone = MakeSystem("Gone");
    const EffectSpawnInfo destroyed = InPlace(gone);
    engine.Destroy(gone.GetEntity());
    engine.Step(Tick);
    // One info never had a system and the other refers to a destroyed one; both must take the same
    // path. The log capture is made anew for each, so each must produce its own single warning.
    for (const EffectSpawnInfo& info : {EffectSpawnInfo{}, destroyed}) {
        LogCapture log;
        EXPECT_EQ(EffectsUtills::Spawn(info), nullptr);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_EQ(log.Lines()[0].first, LogLevel::Warning);
        EXPECT_EQ(log.Lines()[0].second, "Can't find effect");
    }
    EXPECT_EQ(manager.PlayingCount(), 0u);
}

// A lifetime of 1 s at a time scale of 0.1 lasts 10 s of real time, or 200 frames. The effect must
// still be on at 9.9 s and off by 10.1 s.
TEST_F(EffectsTest, InPlaceEffectSwitchesOffAfterItsLifetimeOnItsClock) {
    struct Case {
        const char* what;
        float timeScale;
        bool isUnscaled;
        double realSecondsOn;
    };
    const Case cases[] = {
        {"game time at normal speed", 1, false, 1},
        {"game time in slow motion", 0.1f, false, 10},
        {"real time in slow motion", 0.1f, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Time::SetTimeScale(c.timeScale);
        ParticleSystem& ps = MakeSystem(c.what);
        ASSERT_FALSE(ps.GetEntity().ActiveSelf());
        SpawnedEffectHandle h = EffectsUtills::Spawn(InPlace(ps, 1, c.isUnscaled));
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(h->Effect.Get(), &ps);
        EXPECT_TRUE(ps.IsPlaying());
        Seconds(c.realSecondsOn - 0.1);
        EXPECT_TRUE(IsOn(h));
        Seconds(0.2);
        EXPECT_FALSE(IsOn(h));
    }
}

TEST_F(EffectsTest, ReplayingInPlaceKeepsTheSystemOnUntilTheLastPlayEnds) {
    ParticleSystem& ps = MakeSystem("Trail");
    for (bool isUnscaled : {false, true}) {
        SCOPED_TRACE(isUnscaled ? "real time" : "game time");
        SpawnedEffectHandle first = EffectsUtills::Spawn(InPlace(ps, 1, isUnscaled));
        Seconds(0.5);
        SpawnedEffectHandle second = EffectsUtills::Spawn(InPlace(ps, 1, isUnscaled));
        // The replay takes over the system, so the older handle loses its pending switch-off. Both
        // kinds are checked because the loop uses one clock after the other.
        EXPECT_FALSE(first->DestroyRoutine);
        EXPECT_EQ(first->UnscaledTimer, nullptr);
        Seconds(0.9); // past the end of the first play
        EXPECT_TRUE(IsOn(second));
        Seconds(0.2);
        EXPECT_FALSE(IsOn(second));
    }
}

TEST_F(EffectsTest, ReplaysInPlaceDoNotPileUpInTheListOfPlays) {
    ParticleSystem& strike = MakeSystem("Strike");
    ParticleSystem& trail = MakeSystem("Trail");
    for (int i = 0; i < 100; ++i) {
        EffectsUtills::Spawn(InPlace(strike));
        EffectsUtills::Spawn(InPlace(trail));
        engine.Step(Tick);
    }
    // 200 spawns in 5 s leave one play for each system, because a replay replaces the earlier
    // entry instead of adding to the list.
    EXPECT_EQ(manager.PlayingCount(), 2u);
    Seconds(1.1);
    EXPECT_FALSE(strike.GetEntity().ActiveSelf());
}

TEST_F(EffectsTest, CopiesAreIndependentAndKeepTheirPlacementUnderTheEffectsRoot) {
    // The template sits under a holder scaled 2, so its own world scale is (2, 2, 2).
    Entity& holder = engine.CreateEntity("Holder");
    holder.GetTransform().SetPosition({1, 2, 3});
    holder.GetTransform().SetLocalScale(Vec3(2));
    ParticleSystem& templ = MakeSystem("Blast", &holder.GetTransform());
    templ.GetTransform().SetLocalPosition({0, 0.5f, 0});
    // The holder's scale doubles the local offset of 0.5, so the expected world position is (1, 3,
    // 3).
    const Vec3 where = templ.GetTransform().Position();

    Entity& root = engine.CreateEntity("EffectsRoot");
    EffectsManager::SetEffectsRootLocator([&root] { return &root.GetTransform(); });
    // The copy's local values must cancel out the root's. With a root scale of 0.5, a world scale
    // of 2 needs a local scale of 4, and the offset (5, 3, -4) from the root becomes (10, 6, -8).
    // Copies switched off in an earlier round can serve again, so they too must be placed anew for
    // the changed root.
    for (float rootScale : {1.0f, 0.5f, 3.0f}) {
        SCOPED_TRACE(rootScale);
        root.GetTransform().SetPosition({-4, 0, 7});
        root.GetTransform().SetLocalScale(Vec3(rootScale));
        const EffectSpawnInfo info{Ref<ParticleSystem>(&templ), true, true, 1, false};

        SpawnedEffectHandle a = EffectsUtills::Spawn(info);
        Seconds(0.5);
        SpawnedEffectHandle b = EffectsUtills::Spawn(info);
        for (const SpawnedEffectHandle& h : {a, b}) {
            ParticleSystem* copy = h->Effect.Get();
            ASSERT_NE(copy, nullptr);
            EXPECT_NE(copy, &templ);
            EXPECT_EQ(copy->GetTransform().Parent(), &root.GetTransform());
            EXPECT_TRUE(Near(copy->GetTransform().WorldScale(), Vec3(2)));
            EXPECT_TRUE(Near(copy->GetTransform().Position(), where));
            EXPECT_TRUE(copy->IsPlaying());
        }
        // The first copy is still playing at 0.5 s, so the second spawn may not take it over.
        EXPECT_NE(a->Effect.Get(), b->Effect.Get());
        EXPECT_FALSE(templ.GetEntity().ActiveSelf()); // the template itself never plays

        Seconds(0.6); // the first copy's lifetime is over, the second's is not
        EXPECT_FALSE(IsOn(a));
        EXPECT_TRUE(IsOn(b));
        Seconds(0.5);
        EXPECT_FALSE(IsOn(b));
    }
}

// A blast copied every few seconds in a battle: a copy that has been switched off serves the next
// play of its source, and one that went with its level is never handed out again.
TEST_F(EffectsTest, SwitchedOffCopiesServeTheNextPlayUntilTheirLevelGoes) {
    ParticleSystem& templ = MakeSystem("Blast");
    auto level = [&]() -> Entity& {
        Entity& root = engine.CreateEntity("EffectsRoot");
        EffectsManager::SetEffectsRootLocator([&root] { return &root.GetTransform(); });
        return root;
    };
    Entity* root = &level();
    const EffectSpawnInfo info{Ref<ParticleSystem>(&templ), true, true, 1, false};
    // Copies are counted as a difference, so the checks do not depend on where the counter starts.
    const size_t before = manager.CopiesMade();
    SpawnedEffectHandle first = EffectsUtills::Spawn(info);
    ParticleSystem* copy = first->Effect.Get();
    Seconds(1.2);
    EXPECT_FALSE(IsOn(first));
    SpawnedEffectHandle second = EffectsUtills::Spawn(info);
    EXPECT_EQ(second->Effect.Get(), copy) << "the switched-off copy plays again";
    EXPECT_TRUE(IsOn(second));
    EffectsUtills::Despawn(first); // an old handle of the same copy changes nothing now
    EXPECT_TRUE(IsOn(second));
    EXPECT_EQ(manager.CopiesMade() - before, 1u);
    Seconds(1.2);

    engine.Destroy(*root); // the level goes, with its copies
    engine.Step(Tick);
    // A new root also replaces the locator, which would otherwise still point to the destroyed
    // one.
    root = &level();
    SpawnedEffectHandle third = EffectsUtills::Spawn(info);
    ASSERT_NE(third->Effect.Get(), nullptr);
    // The earlier copy was a child of the old root and went with it, so this play needs a second
    // copy.
    EXPECT_EQ(manager.CopiesMade() - before, 2u);
    EXPECT_EQ(third->Effect->GetTransform().Parent(), &root->GetTransform());
}

TEST_F(EffectsTest, DespawnSwitchesOffAtOnceAndTheTimerNeverFires) {
    for (bool isUnscaled : {false, true}) {
        SCOPED_TRACE(isUnscaled ? "real time" : "game time");
        ParticleSystem& ps = MakeSystem("Hit");
        CustomUpdater::Instance(); // its real-time loop is a routine of its own
        // Counted after the updater exists; otherwise its own loop would look like a routine left
        // behind by the despawn.
        const size_t idleRoutines = engine.RunningRoutines();
        SpawnedEffectHandle h = EffectsUtills::Spawn(InPlace(ps, 1, isUnscaled));
        Seconds(0.5);
        EffectsUtills::Despawn(h);
        EXPECT_FALSE(ps.GetEntity().ActiveSelf());
        EXPECT_FALSE(h->DestroyRoutine);
        EXPECT_EQ(h->UnscaledTimer, nullptr);
        EXPECT_EQ(engine.RunningRoutines(), idleRoutines);

        // Switched on again by hand, it stays on: nothing of the cancelled play is left to fire.
        ps.GetEntity().SetActive(true);
        // This carries the clock to 1.5 s after the spawn, past the original deadline of 1 s,
        // where a surviving timer would switch the system off again.
        Seconds(1);
        EXPECT_TRUE(ps.GetEntity().ActiveSelf());
    }
}

TEST_F(EffectsTest, DespawnOfAnEffectThatWentWithItsLevelDoesNothing) {
    ParticleSystem& ps = MakeSystem("Gone");
    SpawnedEffectHandle h = EffectsUtills::Spawn(InPlace(ps));
    engine.Destroy(ps.GetEntity());
    engine.Step(Tick);
    EffectsUtills::Despawn(h);
    EffectsUtills::Despawn(nullptr);
    // The wait passes the deadline as well, so nothing still pending may stumble over the missing
    // effect. The handle itself stays readable, and its reference reads as null.
    Seconds(1.5);
    EXPECT_EQ(h->Effect.Get(), nullptr);
}

TEST_F(EffectsTest, TryDisableSwitchesOffOnlySystemsThatWouldStartByThemselves) {
    for (bool playOnCreate : {true, false}) {
        SCOPED_TRACE(playOnCreate);
        Entity& e = engine.CreateEntity("Authored");
        e.SetActive(false);
        auto& ps = e.AddComponent<ParticleSystem>();
        // Set while the entity is off, because activation is what would start the system.
        ps.playOnCreate = playOnCreate;
        e.SetActive(true);
        EffectsUtills::TryDisable(&ps);
        EXPECT_EQ(e.ActiveSelf(), !playOnCreate);
    }
    EffectsUtills::TryDisable(nullptr);
}

TEST_F(EffectsTest, GetEffectByTypeFindsTheFirstRowOfThatType) {
    auto& effects = engine.CreateEntity("Catalogue").AddComponent<Effect>();
    // AttackEffect stands in rows 1 and 3 so that the search order shows: row 1 must win.
    manager.effects = {
        {Ref<Effect>(&effects), ""},
        {Ref<Effect>(&effects), EffectType::AttackEffect},
        {Ref<Effect>(&effects), EffectType::EnemyHitEffect},
        {Ref<Effect>(&effects), EffectType::AttackEffect},
    };
    struct Case {
        std::string name;
        int row; // -1: none
    };
    const Case cases[] = {
        {EffectType::AttackEffect, 1},
        {EffectType::EnemyHitEffect, 2},
        {EffectType::PlayerRunEffect, -1},
        {"game/attackeffect", -1},
        {"", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const EffectInfo* found = manager.GetEffectByType(c.name);
        // Addresses are compared, so the result must be the row inside the manager's list and not
        // a copy. Such a pointer holds only until the list is changed.
        EXPECT_EQ(found, c.row < 0 ? nullptr : &manager.effects[c.row]);
    }
}

} // namespace
} // namespace sb
