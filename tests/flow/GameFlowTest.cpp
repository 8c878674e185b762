#include "GameFlowFixture.h"

#include "combat/BulletBase.h"
#include "combat/BulletPool.h"
#include "combat/Enemy.h"
#include "combat/EnemyTargetingController.h"
#include "combat/GunBase.h"
#include "core/SaveKeys.h"
#include "flow/Portal.h"
#include "presentation/TimeController.h"

namespace sb::flowtest {

namespace {

std::string LevelName(const Level* level) { return level ? level->GetEntity().Name() : std::string("none"); }

} // namespace

TEST_F(GameFlow, StartUpShowsTheMenuAndItsStartButtonLoadsTheFirstLevel) {
    ASSERT_TRUE(Until([&] { return SceneLoaded("MainMenu"); }, 30));
    EXPECT_EQ(ShownName(), "MainMenuScreen");
    EXPECT_EQ(Time::TargetFrameRate(), 60);

    Click("Start");
    EXPECT_EQ(ShownName(), "LoadingScreen");
    EXPECT_TRUE(SceneLoaded("Loading"));
    ASSERT_TRUE(Until([&] { return log.Count(EventKeys::GameLevelCreated) == 1; }, 120));
    EXPECT_FALSE(SceneLoaded("MainMenu")) << "the menu scene goes when play starts";
    EXPECT_EQ(LevelName(CurrentLevel()), "Level01") << "a fresh save starts at the first level";
    EXPECT_EQ(ShownName(), "GameScreen");
    Frames(2);
    EXPECT_FALSE(SceneLoaded("Loading"));

    // The player drops in and the battle starts once it has landed.
    const int startedBefore = log.Count(EventKeys::GameLevelStarted);
    ASSERT_TRUE(Until([&] { return log.Count(EventKeys::GameLevelStarted) > startedBefore; }, 300));
    EXPECT_NEAR(ThePlayer().GetTransform().Position().y, 0, 0.05) << "standing on the ground";
    Frames(120);
    EXPECT_NEAR(ThePlayer().GetTransform().Position().y, 0, 0.05) << "and still on it";
}

TEST_F(GameFlow, AStartPressedWhileTheMenuSceneStillLoadsLeavesNoMenuBehind) {
    Frames(2); // the button is up, the menu scene is on its way
    ASSERT_FALSE(SceneLoaded("MainMenu"));
    Click("Start");
    ASSERT_TRUE(Until([&] { return log.Count(EventKeys::GameLevelCreated) == 1; }, 120));
    Frames(30);
    for (size_t i = 0; i < engine.Scenes().SceneCount(); ++i)
        EXPECT_EQ(engine.Scenes().GetSceneAt(i).Name().find("MainMenu"), std::string::npos);
}

TEST_F(GameFlow, WinningThroughThePointerCountsTheLevelAndNextStartsTheNextOne) {
    StartFromMenu();
    bool won = false;
    const uint64_t token = LevelManager::Instance()->OnLevelEnd.Subscribe([&](bool isWin) {
        won = isWin;
        EXPECT_EQ(ShownName(), "GameScreen") << "the level's end is told before the game screen goes";
    });
    ASSERT_TRUE(KillEveryEnemy()) << "the player was beaten in the first level";
    Portal* portal = CurrentLevel()->CurrentPortal();
    ASSERT_NE(portal, nullptr) << "the exit opens after the last kill";
    EXPECT_TRUE(CurrentLevel()->TimeController()->IsMainTaskCompleted());
    ASSERT_TRUE(Until([&] { return Time::TimeScale() == 1.0f; }, 120)) << "normal speed comes back";

    // The exit opens at the candidate nearest the player.
    const Vec3 p = ThePlayer().GetTransform().Position();
    Transform& exits = *portal->GetTransform().Parent()->Parent();
    const float chosen = glm::length(portal->GetTransform().Parent()->Position() - p);
    for (size_t i = 0; i < exits.ChildCount(); ++i)
        EXPECT_LE(chosen, glm::length(exits.GetChild(i).Position() - p) + 1e-4f);

    EXPECT_EQ(LevelManager::CompletedLevelsCount(), 0) << "the last kill alone wins nothing";
    Frames(40); // the portal grows in
    for (int tries = 0; tries < 4 && LevelManager::CompletedLevelsCount() == 0; ++tries)
        DashTowards(portal->GetTransform().Position(), 0.5f);
    ASSERT_EQ(LevelManager::CompletedLevelsCount(), 1) << "entering the exit counts the level";
    EXPECT_EQ(saves->GetInt(Tags::SaveKeys::LevelsCompletedCount), 1) << "and it is saved at once";
    EXPECT_TRUE(won);
    LevelManager::Instance()->OnLevelEnd.Unsubscribe(token);

    ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 600));
    EXPECT_EQ(TextOf("Header"), "You win!");
    Click("Next");
    WaitForBattle();
    EXPECT_EQ(LevelName(CurrentLevel()), "Level02");
}

TEST_F(GameFlow, TheResultScreenWaitsItsDelayOfGameTime) {
    // Both ends of a battle: the delay counts game time from the moment the battle ends.
    for (bool isWin : {true, false}) {
        SCOPED_TRACE(isWin ? "won" : "lost");
        LevelManager& manager = *LevelManager::Instance();
        if (isWin) {
            StartFromMenu();
        } else {
            Click("Next");
            WaitForBattle();
        }
        double gameTime = 0;
        bool ended = false;
        const uint64_t token = manager.OnLevelEnd.Subscribe([&](bool) { ended = true; });
        if (isWin) Controller()->OnWinTheGame.Raise();
        else ThePlayer().GetHealthComponent()->Damage(DamageInfo{1, 0, {0, 0, 1}});
        ASSERT_TRUE(ended);
        manager.OnLevelEnd.Unsubscribe(token);
        EXPECT_EQ(ShownName(), "none") << "the game screen goes at once";
        ASSERT_TRUE(Until([&] {
            if (ShownName() == "ResultScreen") return true;
            gameTime += Time::FrameTime();
            return false;
        }, 1200));
        const float delay = isWin ? manager.showWinScreenDelay : manager.showLoseScreenDelay;
        EXPECT_NEAR(gameTime, delay, 0.02);
        EXPECT_EQ(TextOf("Header"), isWin ? "You win!" : "Game Over");
    }
}

TEST_F(GameFlow, DyingShowsGameOverKeepsTheCountAndNextReplaysTheLevel) {
    saves->SetInt(Tags::SaveKeys::LevelsCompletedCount, LevelCount()); // once round the list
    StartFromMenu();
    EXPECT_EQ(LevelName(CurrentLevel()), "Level01");
    ASSERT_TRUE(StandInFrontOfAnEnemy()) << "the enemies never hit a player standing in front of them";
    ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 600));
    EXPECT_EQ(TextOf("Header"), "Game Over");
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), LevelCount());
    Click("Next");
    WaitForBattle();
    EXPECT_EQ(LevelName(CurrentLevel()), "Level01");
    EXPECT_TRUE(ThePlayer().GetHealthComponent()->IsAlive()) << "a fresh player in a fresh level scene";
}

// The exit is open, but the player falls before reaching it: a loss like any other. The count
// stays, the body that falls on never wins, and "Next" replays the level.
TEST_F(GameFlow, DyingAfterThePortalOpenedIsGameOverWithTheCountUnchanged) {
    StartFromMenu();
    std::vector<bool> ends;
    const uint64_t token = LevelManager::Instance()->OnLevelEnd.Subscribe([&](bool isWin) { ends.push_back(isWin); });
    ASSERT_TRUE(KillEveryEnemy()) << "the player was beaten in the first level";
    Portal* portal = CurrentLevel()->CurrentPortal();
    ASSERT_NE(portal, nullptr);
    Frames(40); // the portal grows in
    // Nothing in the level is left to hurt the player: the blow comes from outside, from behind
    // the portal, so the body is thrown into it.
    const Vec3 towards = portal->GetTransform().Position() - ThePlayer().GetTransform().Position();
    ThePlayer().GetHealthComponent()->Damage(DamageInfo{1, 40, glm::normalize(Vec3(towards.x, 0, towards.z))});
    ASSERT_FALSE(ThePlayer().GetHealthComponent()->IsAlive());
    ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 1200));
    EXPECT_EQ(TextOf("Header"), "Game Over");
    Frames(120);
    EXPECT_EQ(ends, std::vector<bool>({false}));
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), 0);
    EXPECT_EQ(saves->GetInt(Tags::SaveKeys::LevelsCompletedCount, 0), 0);
    LevelManager::Instance()->OnLevelEnd.Unsubscribe(token);
    Click("Next");
    WaitForBattle();
    EXPECT_EQ(LevelName(CurrentLevel()), "Level01");
}

// "Next" disposes of the level's enemies at the UI step; the scene itself goes at the end of the
// frame, after the updates. A gun ready in that frame must not fire: its bullet would belong to
// no level, fly on into the next one and never come back to the pool.
TEST_F(GameFlow, NoBulletOfALevelOutlivesIt) {
    StartFromMenu();
    ASSERT_TRUE(StandInFrontOfAnEnemy());
    ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 600));
    // Every gun fires as soon as it is ready, and it is ready every frame: whatever frame the
    // release of "Next" lands in, a gun that sees the fallen player is ready in it.
    std::vector<const BulletBase*> templates;
    std::vector<Enemy*> shooters;
    for (const auto& e : CurrentLevel()->Enemies()) {
        auto* enemy = dynamic_cast<Enemy*>(e.Get());
        auto* gun = enemy ? dynamic_cast<GunBase*>(enemy->GetTargetingController()->Gun()) : nullptr;
        if (!gun || !gun->bulletTemplate) continue;
        gun->cooldownTime = 0;
        shooters.push_back(enemy);
        if (std::find(templates.begin(), templates.end(), gun->bulletTemplate.Get()) == templates.end())
            templates.push_back(gun->bulletTemplate.Get());
    }
    ASSERT_FALSE(templates.empty());
    auto inFlight = [&] {
        size_t n = 0;
        for (const BulletBase* t : templates) n += BulletPool::Instance().CreatedCount(*t) - BulletPool::Instance().FreeCount(*t);
        return n;
    };
    // The gun that shot the player is still cooling down from that shot.
    ASSERT_TRUE(Until([&] { return inFlight() > 0; }, 600)) << "no gun is firing at the fallen player";
    Frames(2);
    std::vector<Ref<Enemy>> disposed(shooters.begin(), shooters.end());
    Click("Next");
    EXPECT_EQ(inFlight(), 0u) << "bullets of the old level still fly";
    for (const Ref<Enemy>& e : disposed) EXPECT_EQ(e.Get(), nullptr) << "the old level's enemies went with it";
    WaitForBattle();
    EXPECT_TRUE(ThePlayer().GetHealthComponent()->IsAlive());
}

// The level's TimeController goes with the level scene; an ease into slow motion it started must
// still run to its target, not stop where the restart found it.
TEST_F(GameFlow, ARestartDuringAnEaseLetsTheEaseRunToItsTarget) {
    StartFromMenu();
    const Vec2 start(Screen::Width() * 0.5f, Screen::Height() * 0.5f);
    Pointer::Press(start);
    Frames(1);
    Pointer::Move(start + Vec2(0, -60)); // a short hop
    Frames(2);
    Pointer::Release();
    Frames(1);
    ASSERT_EQ(Time::TimeScale(), 1.0f) << "the dash runs at normal speed";
    ASSERT_TRUE(Until([&] { return Time::TimeScale() < 1.0f; }, 600)) << "the dash never stopped";
    // The ease into slow motion (0.2 s of real time) is under way: restart now.
    Click("Restart");
    const float atUnload = Time::TimeScale();
    ASSERT_GT(atUnload, 0.1f + 0.05f) << "the ease was over before the level went";
    struct AtCreation final : IEventHandler {
        float scale = -1;
        void OnEvent(std::string_view, std::span<const std::any>) override { scale = Time::TimeScale(); }
    } atCreation; // subscribed before the new level's own time control, so it hears the old ease
    EventsManager::Instance().Subscribe(EventKeys::GameLevelCreated, atCreation);
    std::vector<float> scales;
    ASSERT_TRUE(Until([&] {
        scales.push_back(Time::TimeScale());
        return atCreation.scale >= 0;
    }, 120));
    EventsManager::Instance().Unsubscribe(EventKeys::GameLevelCreated, atCreation);
    ASSERT_GE(scales.size(), 2u);
    for (size_t i = 1; i + 1 < scales.size(); ++i) // the last one is after the new level's own change
        EXPECT_TRUE(scales[i] < scales[i - 1] || std::abs(scales[i] - 0.1f) < 1e-5f)
            << "frame " << i << " of the loading: " << scales[i];
    EXPECT_NEAR(atCreation.scale, 0.1f, 1e-5f) << "the ease stopped with its level at " << atUnload;
    EXPECT_NEAR(Time::PhysicsStep(), 0.02f * Time::TimeScale(), 1e-6f);
    WaitForBattle();
    EXPECT_NEAR(Time::TimeScale(), 0.1f, 1e-5f);
    EXPECT_NEAR(Time::PhysicsStep(), 0.002f, 1e-6f);
}

TEST_F(GameFlow, TheRestartButtonReloadsTheLevelWithoutAResult) {
    StartFromMenu();
    int ends = 0;
    const uint64_t token = LevelManager::Instance()->OnLevelEnd.Subscribe([&](bool) { ++ends; });
    const Ref<Level> before(CurrentLevel());
    Click("Restart");
    EXPECT_EQ(ShownName(), "LoadingScreen");
    WaitForBattle();
    EXPECT_EQ(before.Get(), nullptr) << "the old level went with its scene";
    EXPECT_NE(CurrentLevel(), nullptr);
    EXPECT_EQ(LevelName(CurrentLevel()), "Level01");
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), 0);
    LevelManager::Instance()->OnLevelEnd.Unsubscribe(token);
}

TEST_F(GameFlow, AfterTheLastLevelTheFirstComesAgain) {
    const int last = LevelCount() - 1;
    saves->SetInt(Tags::SaveKeys::LevelsCompletedCount, last);
    StartFromMenu();
    EXPECT_EQ(LevelName(CurrentLevel()), "Level0" + std::to_string(last + 1));
    Controller()->OnWinTheGame.Raise(); // as if the exit had been entered
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), last + 1);
    ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 600));
    Click("Next");
    ASSERT_EQ(ShownName(), "EndingScreen") << "the list is cleared for the first time";
    Click("Continue");
    WaitForBattle();
    EXPECT_EQ(LevelName(CurrentLevel()), "Level01");
}

TEST_F(GameFlow, FiftyRestartsLeaveNothingBehind) {
    StartFromMenu();
    Click("Restart");
    WaitForBattle();
    // Measured at the same moment of each load: right after the level is created.
    Census first, last;
    int loads = 0;
    struct Snap final : IEventHandler {
        std::function<void()> f;
        void OnEvent(std::string_view, std::span<const std::any>) override { f(); }
    } snap;
    snap.f = [&] { (loads == 0 ? first : last) = Count(), ++loads; };
    EventsManager::Instance().Subscribe(EventKeys::GameLevelCreated, snap);
    for (int i = 0; i < 50; ++i) {
        Click("Restart");
        WaitForBattle();
    }
    EventsManager::Instance().Unsubscribe(EventKeys::GameLevelCreated, snap);
    EXPECT_EQ(loads, 50);
    EXPECT_EQ(last, first);
}

// Fifty level loads, the three ways a level is left: the restart button in battle, "Next" after a
// loss and "Next" after a win (the count is put back each time, so it is the same level again).
TEST_F(GameFlow, FiftyLevelLoadsLeaveNothingBehind) {
    const int startCount = 0;
    enum class Way { Restart, NextAfterLoss, NextAfterWin };
    auto reload = [&](Way way) {
        switch (way) {
        case Way::Restart: Click("Restart"); break;
        case Way::NextAfterLoss:
            ThePlayer().GetHealthComponent()->Damage(DamageInfo{1, 0, {0, 0, 1}});
            ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 1200));
            Click("Next");
            break;
        case Way::NextAfterWin:
            Controller()->OnWinTheGame.Raise(); // as if the exit had been entered
            ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 1200));
            ASSERT_EQ(LevelManager::CompletedLevelsCount(), startCount + 1);
            saves->SetInt(Tags::SaveKeys::LevelsCompletedCount, startCount);
            Click("Next");
            break;
        }
        WaitForBattle();
    };
    const Way ways[] = {Way::Restart, Way::NextAfterLoss, Way::NextAfterWin};
    StartFromMenu();
    for (Way way : ways) reload(way); // everything made once per run is made by now
    // Measured at the same moment of each load: right after the level is created.
    Census first, last;
    int loads = 0;
    struct Snap final : IEventHandler {
        std::function<void()> f;
        void OnEvent(std::string_view, std::span<const std::any>) override { f(); }
    } snap;
    snap.f = [&] {
        const Census now = Count();
        if (loads == 0) first = now;
        else EXPECT_EQ(now, first) << "load " << loads + 1;
        last = now;
        ++loads;
    };
    EventsManager::Instance().Subscribe(EventKeys::GameLevelCreated, snap);
    for (int i = 0; i < 50 && !HasFatalFailure(); ++i) {
        reload(ways[i % 3]);
        ASSERT_EQ(LevelName(CurrentLevel()), "Level01");
    }
    EventsManager::Instance().Unsubscribe(EventKeys::GameLevelCreated, snap);
    EXPECT_EQ(loads, 50);
    EXPECT_EQ(last, first);
}

} // namespace sb::flowtest
