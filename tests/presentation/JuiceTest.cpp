// The juice: every trigger plays its effect in the real game (the bot plays through the pointer,
// real Bullet), "reduce motion" turns off shake and hit-stop, a hit-stop only shifts the game,
// and a gun's warning runs ahead of its volley by its own pause.
#include "flow/GameFlowFixture.h"

#include "app/bot/AutoPlayer.h"
#include "combat/Enemy.h"
#include "combat/GunBase.h"
#include "combat/GunTelegraph.h"
#include "core/PlayerSettings.h"
#include "core/SettingsKeys.h"
#include "effects/EffectsManager.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/render/Camera.h"
#include "presentation/CameraShake.h"
#include "presentation/HitStop.h"
#include "presentation/JuiceCue.h"
#include "presentation/NewCameraController.h"

#include <cstring>
#include <map>
#include <set>

namespace sb::flowtest {

namespace {

class Juice : public GameFlow {
protected:
    // Plays of each effect, by the name of the system played, and the strongest shake seen at them.
    struct Plays {
        std::map<std::string, int> count;
        std::map<std::string, float> shake;
    };
    Subscription WatchPlays(Plays& plays) {
        return EffectsManager::Instance()->OnEffectPlayed.Listen([&plays](ParticleSystem& ps) {
            const std::string& name = ps.GetEntity().Name();
            ++plays.count[name];
            plays.shake[name] = std::max(plays.shake[name], CameraShake::Strength());
        });
    }
    // Lets the bot play from the menu for `frames` loop turns. A held frame is one a person
    // could not act in either, so the bot waits it out, as the run loop lets it.
    template <class PerFrame>
    void BotPlays(int frames, PerFrame&& perFrame) {
        AutoPlayer bot(engine);
        for (int f = 0; f < frames; ++f) {
            const bool held = engine.HeldFramesLeft() > 0;
            if (!held) bot.Step();
            engine.Step(1.0 / 60);
            if (!perFrame(held)) return;
        }
    }
};

// One row per trigger: the system that must have played. The bot plays the first levels (open
// ground, walls, bombs) through the pointer until every row has been seen.
TEST_F(Juice, EveryTriggerPlaysItsEffectInTheRealGame) {
    struct Row {
        const char* trigger;
        const char* effect;
        bool shakes;
    };
    const Row rows[] = {
        {"a kill", "KillBurst", true},
        {"a blast", "BlowupEffect", true},
        {"a dash", "SlashRibbon", false},
        {"a blade hit", "AttackDamageEffect", false},
        {"a shot", "MuzzleFlash", false},
        {"a bullet in flight", "Tracer", false},
        {"a wall rebound", "ReboundEffect", false},
        {"the portal opening", "Glow", false},
        {"a gunner about to fire", "Telegraph", false},
    };
    ASSERT_TRUE(Until([&] { return EffectsManager::Instance() != nullptr; }, 5));
    Plays plays;
    Subscription watch = WatchPlays(plays);
    const auto allSeen = [&] {
        for (const Row& r : rows)
            if (plays.count[r.effect] == 0) return false;
        return true;
    };
    BotPlays(60 * 60 * 6, [&](bool) { return !allSeen(); });
    for (const Row& r : rows) {
        EXPECT_GT(plays.count[r.effect], 0) << r.trigger << " never played " << r.effect;
        if (r.shakes) EXPECT_GT(plays.shake[r.effect], 0.0f) << r.trigger << " did not shake the camera";
    }
}

// One row per switch state: with "reduce motion" the same cue neither shakes nor holds.
TEST_F(Juice, ReduceMotionTurnsOffShakeAndHitStop) {
    struct Row {
        bool reduceMotion;
        bool shakes;
        int held;
    };
    const Row rows[] = {{false, true, 4}, {true, false, 0}};
    engine.SetHoldsAllowed(true);
    for (const Row& r : rows) {
        SCOPED_TRACE(r.reduceMotion ? "reduce motion on" : "reduce motion off");
        ASSERT_TRUE(PlayerSettings::Set(Setting::ReduceMotion, r.reduceMotion ? 1 : 0));
        EXPECT_EQ(saves->GetInt(Tags::SettingsKeys::ReduceMotion, -1), r.reduceMotion ? 1 : 0);
        CameraShake::Reset();
        Entity& e = engine.CreateEntity("Cue");
        JuiceCue& cue = e.AddComponent<JuiceCue>();
        cue.shake = 0.4f;
        cue.shakeTime = 0.3f;
        cue.hitStopFrames = 4;
        cue.Fire();
        EXPECT_EQ(CameraShake::Strength() > 0, r.shakes);
        EXPECT_EQ(engine.HeldFramesLeft(), r.held);
        EXPECT_EQ(CameraShake::Advance(1.0f / 60) != Vec2(0), r.shakes);
        Frames(5);
        EXPECT_EQ(engine.HeldFramesLeft(), 0);
        Destroy(e);
    }
    // Turned on while a shake is under way, it stills the camera at once.
    ASSERT_TRUE(PlayerSettings::Set(Setting::ReduceMotion, false ? 1 : 0));
    CameraShake::Kick(0.4f, 1);
    ASSERT_NE(CameraShake::Advance(0.01f), Vec2(0));
    ASSERT_TRUE(PlayerSettings::Set(Setting::ReduceMotion, true ? 1 : 0));
    EXPECT_EQ(CameraShake::Advance(0.01f), Vec2(0));
    EXPECT_EQ(CameraShake::Strength(), 0);
}

TEST_F(Juice, AMissingOrOutOfRangeSettingReadsAsOff) {
    Services::SetSaveStore(nullptr);
    EXPECT_FALSE(PlayerSettings::IsOn(Setting::ReduceMotion)) << "no store";
    Services::SetSaveStore(saves.get());
    EXPECT_FALSE(PlayerSettings::IsOn(Setting::ReduceMotion)) << "a new save has motion on";
    EXPECT_FALSE(saves->SetInt(Tags::SettingsKeys::ReduceMotion, 2)) << "the key is declared 0..1";
    EXPECT_FALSE(PlayerSettings::IsOn(Setting::ReduceMotion));
}

// The shake goes on top of the follow rig's placement: while it runs the rig is off its rules'
// place, and once it is over the rig is exactly where an unshaken rig is.
TEST_F(Juice, TheCameraShakeIsLaidOverTheFollowRigsRulesAndLeavesThemUnchanged) {
    Entity& target = engine.CreateEntity("Target");
    // The same rig twice over the same target path, once with a kick; the shake is shared, so
    // the rigs run one after the other.
    const auto follow = [&](bool kick) {
        CameraShake::Reset();
        target.GetTransform().SetPosition(Vec3(0));
        Entity& e = engine.CreateEntity("Rig");
        e.SetActive(false);
        NewCameraController& c = e.AddComponent<NewCameraController>();
        c.Distance = 10;
        c.minDistance = 5;
        c.maxDistance = 30;
        c.Angle = 50;
        c.FollowSpeed = 4;
        c.LookSpeed = 4;
        c.Target = Ref<Transform>(target.GetTransform());
        e.SetActive(true);
        std::vector<Vec3> path;
        for (int f = 0; f < 60; ++f) {
            if (kick && f == 3) CameraShake::Kick(0.5f, 0.3f);
            target.GetTransform().SetPosition(Vec3(0.1f * f, 0, 0.05f * f));
            engine.Step(1.0 / 60);
            path.push_back(c.GetTransform().Position());
        }
        Destroy(e);
        Frames(1);
        return path;
    };
    const std::vector<Vec3> still = follow(false);
    const std::vector<Vec3> shaken = follow(true);
    int moved = 0;
    for (size_t f = 0; f < still.size(); ++f) {
        if (shaken[f] != still[f]) ++moved;
        // The kick fades within 0.3 s: from then on the rig is where its rules put it, to the bit.
        if (f >= 3 + 20) EXPECT_EQ(shaken[f], still[f]) << "the rules' placement changed at frame " << f;
    }
    EXPECT_GE(moved, 15) << "the shake should move the camera for most of its 18 frames";
    EXPECT_LE(moved, 19);
}

// A hit-stop holds frames and nothing else: the game with hit-stops is the game without them,
// with the held frames taken out, to the bit.
TEST_F(Juice, AHitStopOnlyShiftsTheGameByTheHeldFrames) {
    struct State {
        Vec3 player{0};
        double gameTime = 0, realTime = 0;
        float realFrameTime = 0, timeScale = 0;
        int alive = -1;
        uint64_t frame = 0;
        std::string screen;
        // Real time since start-up is the clock's reading less the held time, so it may differ in
        // its last bits (the clock's sums round differently); the frame's real time, which is
        // all the game reads of it, does not.
        bool operator==(const State& o) const {
            return player == o.player && gameTime == o.gameTime && std::abs(realTime - o.realTime) < 1e-9 &&
                   realFrameTime == o.realFrameTime && timeScale == o.timeScale && alive == o.alive &&
                   frame == o.frame && screen == o.screen;
        }
    };
    const auto record = [&](bool holds, int& heldFrames, int& kills) {
        std::vector<State> states;
        engine.SetHoldsAllowed(holds);
        const int downs = log.Count(EventKeys::GameEnemyDown);
        BotPlays(60 * 40, [&](bool held) {
            if (held) {
                ++heldFrames;
                return true;
            }
            State s;
            if (LevelController* c = Controller(); c && c->Player()) {
                s.player = c->Player()->GetTransform().Position();
                s.alive = c->AliveEnemiesCount();
            }
            s.gameTime = Time::GameTime();
            s.realTime = Time::RealTimeSinceStartup();
            s.realFrameTime = Time::RealFrameTime();
            s.timeScale = Time::TimeScale();
            s.frame = Time::FrameCount();
            s.screen = ShownName();
            states.push_back(s);
            return static_cast<int>(states.size()) < 60 * 30;
        });
        kills = log.Count(EventKeys::GameEnemyDown) - downs;
        return states;
    };
    int heldWithout = 0, killsWithout = 0;
    const std::vector<State> without = record(false, heldWithout, killsWithout);

    // The same game again, from a fresh engine, with holds allowed.
    engineOwner.reset();
    engineOwner = std::make_unique<Engine>(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
    Engine& second = *engineOwner;
    Services::SetSaveStore(nullptr);
    saves.reset(); // its writer may still be at work in the folder
    std::filesystem::remove_all(saveDir);
    saves = std::make_unique<SaveStore>(saveDir);
    Services::SetSaveStore(saves.get());
    for (const char* k : LoggedKeys) EventsManager::Instance().Subscribe(k, log);
    second.Scenes().LoadScene(0);
    int heldWith = 0, killsWith = 0, killFramesWith = 0;
    std::vector<State> with;
    {
        // The fixture's helpers reach the engine through `engine`; run this pass by hand.
        std::vector<State> states;
        second.SetHoldsAllowed(true);
        const int downs = log.Count(EventKeys::GameEnemyDown);
        AutoPlayer bot(second);
        while (static_cast<int>(states.size()) < 60 * 30) {
            const bool held = second.HeldFramesLeft() > 0;
            if (!held) bot.Step();
            const int downsBefore = log.Count(EventKeys::GameEnemyDown);
            second.Step(1.0 / 60);
            if (log.Count(EventKeys::GameEnemyDown) > downsBefore) ++killFramesWith;
            if (held) {
                ++heldWith;
                continue;
            }
            State s;
            LevelManager* m = LevelManager::Instance();
            if (LevelController* c = m ? m->CurrentLevelController() : nullptr; c && c->Player()) {
                s.player = c->Player()->GetTransform().Position();
                s.alive = c->AliveEnemiesCount();
            }
            s.gameTime = Time::GameTime();
            s.realTime = Time::RealTimeSinceStartup();
            s.realFrameTime = Time::RealFrameTime();
            s.timeScale = Time::TimeScale();
            s.frame = Time::FrameCount();
            s.screen = ShownName();
            states.push_back(s);
        }
        killsWith = log.Count(EventKeys::GameEnemyDown) - downs;
        heldWith += second.HeldFramesLeft(); // a kill in the last frame recorded holds after it
        with = std::move(states);
    }
    EXPECT_EQ(heldWithout, 0);
    ASSERT_GT(killsWithout, 2) << "the bot must kill for the hit-stop to show";
    EXPECT_EQ(killsWith, killsWithout);
    EXPECT_EQ(heldWith, 4 * killFramesWith) << "four held frames per frame with a kill: kills in one frame share them";
    ASSERT_EQ(with.size(), without.size());
    for (size_t i = 0; i < with.size(); ++i)
        ASSERT_TRUE(with[i] == without[i]) << "the games part at frame " << i << ": " << with[i].gameTime << " "
                                           << without[i].gameTime << " / " << with[i].realTime << " "
                                           << without[i].realTime << " / " << with[i].frame << " " << without[i].frame
                                           << " / " << with[i].player.x << " " << without[i].player.x << " / "
                                           << with[i].screen << " " << without[i].screen << " " << with[i].timeScale
                                           << " " << without[i].timeScale;
}

// A gunner's warning, in the real first level, with a player standing in its sight who cannot
// die: each warning starts the warning time before the volley (by the gun's own pause) and ends
// with it.
TEST_F(Juice, AGunnersWarningLeadsEachVolleyByItsWarningTime) {
    StartFromMenu();
    ThePlayer().GetHealthComponent()->infinityHealth = true;
    const Vec3 p = ThePlayer().GetTransform().Position();
    Enemy* watcher = nullptr;
    float best = -2;
    for (const auto& e : CurrentLevel()->Enemies()) {
        auto* enemy = dynamic_cast<Enemy*>(e.Get());
        if (!enemy) continue;
        const float facing = glm::dot(enemy->Transform().Forward(), glm::normalize(p - enemy->Transform().Position()));
        if (facing > best) best = facing, watcher = enemy;
    }
    ASSERT_NE(watcher, nullptr);
    DashTowards(watcher->Transform().Position() + 6.0f * watcher->Transform().Forward(), 0);
    GunTelegraph* telegraph = watcher->GetEntity().GetComponentInChildren<GunTelegraph>();
    ASSERT_NE(telegraph, nullptr) << "the gunner's gun carries its warning";
    const GunBase* gun = telegraph->gun.Get();
    ASSERT_NE(gun, nullptr);

    double warnedAt = -1;
    bool wasWarning = telegraph->Warning();
    float lastCooldown = gun->CurrentCooldown();
    int volleys = 0, ledVolleys = 0;
    // Standing, time is slowed: a volley every 1.6 game seconds is one every 16 real ones.
    for (int f = 0; f < 60 * 120 && ledVolleys < 3; ++f) {
        Frames(1);
        const bool warning = telegraph->Warning();
        const bool fired = gun->CurrentCooldown() > lastCooldown;
        lastCooldown = gun->CurrentCooldown();
        if (warning && !wasWarning) warnedAt = Time::GameTime();
        if (fired) {
            ++volleys;
            EXPECT_FALSE(warning) << "the warning ends with the volley";
            if (warnedAt >= 0) {
                ++ledVolleys;
                // Started at the frame the pause came within the warning time; the volley leaves in
                // the frame after the pause runs out.
                const double lead = Time::GameTime() - warnedAt;
                EXPECT_GE(lead, telegraph->warningTime - 1e-4) << "volley " << volleys;
                EXPECT_LE(lead, telegraph->warningTime + 2 * Time::FrameTime() + 1e-4) << "volley " << volleys;
            }
            warnedAt = -1;
        } else if (wasWarning && !warning) {
            ADD_FAILURE() << "a warning ended without a volley at " << Time::GameTime();
        }
        wasWarning = warning;
    }
    EXPECT_EQ(ledVolleys, 3) << "volleys: " << volleys;

    // Out of its sight, the warning goes at once and no volley follows.
    Until([&] { return telegraph->Warning(); }, 60 * 30);
    ASSERT_TRUE(telegraph->Warning());
    ThePlayer().GetTransform().SetPosition(watcher->Transform().Position() - 20.0f * watcher->Transform().Forward());
    Frames(2);
    EXPECT_FALSE(telegraph->Warning());
    EXPECT_FALSE(telegraph->WarningDue());
}

} // namespace
} // namespace sb::flowtest
