/*
 * Checks which of the player's effect entities are active when the player appears, after a hit and
 * around a dash. The tests drive health and movement, then look an effect up by its path below the
 * player and read whether it is active in the hierarchy. The run effect is also followed through
 * the handle the player keeps, whose despawned flag must agree with what is shown.
 */
#include "ArenaFixture.h"

#include "platform/particles/ParticleSystem.h"

namespace sb::test {
namespace {

class PlayerEffects : public ArenaFixture {
protected:
    bool Shown(const char* effect) const { return Part(effect).ActiveInHierarchy(); }
};

TEST_F(PlayerEffects, OnlyTheLandingEffectMayPlayByItselfWhenThePlayerAppears) {
    const struct {
        const char* effect;
        bool shown;
    } cases[] = {
        {"LandingEffect", true},      {"AttackStartEffect", false}, {"AttackDamageEffect", false},
        {"RunEffect", false},         {"HitEffect", false},         {"ReboundEffect", false},
        {"InteractiveMarker", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Shown(c.effect), c.shown) << c.effect;
        if (c.shown) {
            EXPECT_TRUE(Part(c.effect).GetComponent<ParticleSystem>()->IsPlaying()) << c.effect;
        }
    }
}

// A blow that leaves the player standing shows the hit; a fatal one shows the hit, then the death.
class PlayerEffectsOnHit : public PlayerEffects, public ::testing::WithParamInterface<bool> {};

TEST_P(PlayerEffectsOnHit, AHitShowsItsEffectBeforeAnyDeath) {
    const bool fatal = GetParam();
    // The blow below costs 1 point in both cases, so 1 is fatal and 2 leaves the player standing
    // with 1.
    player->GetHealthComponent()->SetHealth(fatal ? 1 : 2);
    int deaths = 0;
    bool hitShownAtDeath = false;
    player->OnPlayerDie.Subscribe([&] {
        ++deaths;
        // Read inside the death handler, because once Damage has returned the order of hit and
        // death can no longer be told.
        hitShownAtDeath = Shown("HitEffect");
    });
    player->GetHealthComponent()->Damage(DamageInfo{1, 0, {0, 0, 1}});
    EXPECT_TRUE(Shown("HitEffect"));
    EXPECT_EQ(deaths, fatal ? 1 : 0);
    // Without a death the handler never runs and the flag stays false, so comparing with fatal
    // holds for both cases.
    EXPECT_EQ(hitShownAtDeath, fatal) << "the hit shows before the death sequence starts";
    EXPECT_EQ(targeting->isDeath, fatal);
    EXPECT_EQ(Shown("InteractiveMarker"), !fatal);
    for (const char* other : {"AttackStartEffect", "AttackDamageEffect", "RunEffect", "ReboundEffect"})
        EXPECT_FALSE(Shown(other)) << other;
}

INSTANTIATE_TEST_SUITE_P(Cases, PlayerEffectsOnHit, ::testing::Values(false, true),
                         [](const auto& p) { return p.param ? "Fatal" : "NotFatal"; });

TEST_F(PlayerEffects, DyingMidDashLeavesTheRunEffectPlaying) {
    Place(player->GetEntity(), {-8, 0, -15});
    StartLevel();
    movement->DefaultFreeze();
    Pull({0, -300});
    ASSERT_TRUE(Shown("RunEffect"));
    // No finger is down, so the aim end raised at death carries what the finished full pull left
    // behind.
    Kill();
    for (int f = 0; f < 240 && movement->IsMoving(); ++f) Frames(1);
    ASSERT_FALSE(movement->IsMoving());
    EXPECT_TRUE(Shown("RunEffect")) << "no dash end for a dead player";
    ASSERT_TRUE(player->RunEffect());
    EXPECT_FALSE(player->RunEffect()->despawned);
}

TEST_F(PlayerEffects, ATapHidesTheRunEffectAndAnotherTapLeavesItHidden) {
    Place(player->GetEntity(), {-8, 0, -15});
    StartLevel();
    Pull({0, -300});
    ASSERT_TRUE(Shown("RunEffect"));
    Tap();
    EXPECT_FALSE(Shown("RunEffect"));
    // The raw address is kept only to compare identities after the next tap.
    const SpawnedEffect* handle = player->RunEffect().get();
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(handle->despawned);

    Frames(30);
    Tap(); // a second dash end with no dash started since
    EXPECT_FALSE(Shown("RunEffect"));
    // The same address shows that a second dash end neither clears the handle nor puts a new one
    // in its place.
    EXPECT_EQ(player->RunEffect().get(), handle) << "the handle is kept";

    Pull({0, -300}); // and the effect still plays for the next dash
    EXPECT_TRUE(Shown("RunEffect"));
}

} // namespace
} // namespace sb::test
