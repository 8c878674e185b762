// What a player sees of a level through the HUD and the result screen, played through the pointer
// on the built-in assets: the exit's drawn disc against its trigger, every level's opening view
// against the HUD, the result screen's summary, the bomb hint and the screens' text sizes.
#include "combat/EnemyTargetingController.h"
#include "combat/WeaponBase.h"
#include "core/SaveKeys.h"
#include "flow/GameFlowFixture.h"
#include "flow/Portal.h"
#include "platform/physics/RigidBody.h"
#include "platform/render/Camera.h"
#include "platform/render/MeshRenderer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiFade.h"
#include "ui/BombHint.h"
#include "ui/GameScreen.h"
#include "ui/EndingScreen.h"
#include "ui/LevelSelectScreen.h"
#include "ui/LoadingScreen.h"
#include "ui/MainMenuScreen.h"
#include "ui/ResultScreen.h"
#include "ui/ResultScreenData.h"
#include "ui/SeeThroughOverPlay.h"

#include <cmath>

namespace sb::flowtest {
namespace {

std::string LevelName(const Level* level) { return level ? level->GetEntity().Name() : std::string("none"); }

class LevelPresentation : public GameFlow {
protected:
    void StartAtLevel(int index) {
        ASSERT_TRUE(saves->SetInt(Tags::SaveKeys::LevelsCompletedCount, index));
        StartFromMenu();
    }
    std::string HudText(std::string_view path) const { return TextOf(path); }
    Entity* HudPart(std::string_view path) const {
        Transform* t = Shown() ? Shown()->GetTransform().Find(path) : nullptr;
        return t ? &t->GetEntity() : nullptr;
    }
    // A world point in screen pixels (y up) through the main camera.
    Vec2 OnScreen(Vec3 world) const {
        const Camera* cam = Camera::Main();
        Vec3 v{};
        EXPECT_TRUE(cam && cam->WorldToViewport(world, static_cast<float>(Screen::Width()) / Screen::Height(), v));
        return Vec2(v.x * Screen::Width(), v.y * Screen::Height());
    }
    bool InView(Vec2 p) const { return p.x >= 0 && p.y >= 0 && p.x <= Screen::Width() && p.y <= Screen::Height(); }
};

// The exit's trigger covers what is drawn of it: a dash whose line passes just inside the drawn
// disc's rim leaves the level.
TEST_F(LevelPresentation, ADashAcrossTheExitDiscsRimLeaves) {
    StartFromMenu();
    ASSERT_TRUE(KillEveryEnemy()) << "the player was beaten in the first level";
    Portal* portal = CurrentLevel()->CurrentPortal();
    ASSERT_NE(portal, nullptr);
    ASSERT_TRUE(Until([&] { return Time::TimeScale() == 1.0f; }, 120));
    Frames(60); // grown in
    // The drawn disc: the widest flat visual of the portal.
    float drawn = 0;
    std::vector<MeshRenderer*> meshes;
    portal->GetEntity().GetComponentsInChildren<MeshRenderer>(meshes);
    for (const MeshRenderer* m : meshes) drawn = std::max(drawn, m->GetTransform().WorldScale().x * 0.5f);
    ASSERT_GT(drawn, 0.5f);

    const Vec3 centre = portal->GetTransform().Position();
    const Vec3 from = ThePlayer().GetTransform().Position();
    Vec2 toCentre(centre.x - from.x, centre.z - from.z);
    const float distance = glm::length(toCentre);
    ASSERT_GT(distance, drawn + 1.0f) << "the player must start outside the disc";
    toCentre /= distance;
    // Aim off the centre so the line passes 90 % of the way out to the rim.
    const float off = std::asin(0.9f * drawn / distance);
    const Vec2 dir(toCentre.x * std::cos(off) - toCentre.y * std::sin(off),
                   toCentre.x * std::sin(off) + toCentre.y * std::cos(off));
    const float along = distance * std::cos(off);
    DashTowards(from + Vec3(dir.x, 0, dir.y) * along, 2.5f);
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), 1)
        << "a dash passing " << 0.9f * drawn << " m from the centre of a disc drawn " << drawn << " m wide crossed it";
}

// At the start of every built-in level the player and the nearest threat are on the screen, and
// nothing that moves or fights (enemies, bombs, hazards: the level's bodies) lies under the HUD's
// panels, head or foot, through the level's own camera.
TEST_F(LevelPresentation, EveryLevelOpensWithThePlayerAndTheNearestThreatInViewAndNothingUnderTheHud) {
    for (int index = 0; index < LevelCount(); ++index) {
        SCOPED_TRACE("level " + std::to_string(index + 1));
        if (index == 0) StartAtLevel(0);
        else {
            ASSERT_TRUE(saves->SetInt(Tags::SaveKeys::LevelsCompletedCount, index));
            Click("Restart");
            WaitForBattle();
        }
        ASSERT_EQ(LevelName(CurrentLevel()), "Level0" + std::to_string(index + 1));
        std::vector<Rect> hud;
        for (const char* part : {"Counter", "Level", "Pause", "Restart", "KillHelper"}) {
            Entity* e = HudPart(part);
            ASSERT_NE(e, nullptr) << part;
            hud.push_back(e->GetComponent<UiRect>()->ScreenRect());
        }
        auto underHud = [&](Vec2 p) {
            for (const Rect& r : hud)
                if (p.x >= r.min.x && p.x <= r.Max().x && p.y >= r.min.y && p.y <= r.Max().y) return true;
            return false;
        };
        const Vec3 player = ThePlayer().GetTransform().Position();
        EXPECT_TRUE(InView(OnScreen(player)) && InView(OnScreen(player + Vec3(0, 1.8f, 0)))) << "the player";
        // The threats: the enemies, and the level's bodies that hurt on touch (hazards).
        const int hurts = engine.GetProject().NameToLayer("DamageObstacle");
        std::vector<const Transform*> threats;
        for (const auto& e : CurrentLevel()->Enemies())
            if (e) threats.push_back(&e->Transform());
        const Transform& level = CurrentLevel()->GetTransform();
        for (size_t i = 0; i < level.ChildCount(); ++i)
            if (level.GetChild(i).GetEntity().Layer() == hurts) threats.push_back(&level.GetChild(i));
        const Transform* nearest = nullptr;
        float best = 1e30f;
        for (const Transform* t : threats)
            if (glm::length(t->Position() - player) < best) best = glm::length(t->Position() - player), nearest = t;
        ASSERT_NE(nearest, nullptr);
        const Vec3 n = nearest->Position();
        EXPECT_TRUE(InView(OnScreen(n)) && InView(OnScreen(n + Vec3(0, 1.0f, 0))))
            << "the nearest threat, " << nearest->GetEntity().Name();
        const Transform& root = CurrentLevel()->GetTransform();
        for (size_t i = 0; i < root.ChildCount(); ++i) {
            const Entity& e = root.GetChild(i).GetEntity();
            if (!e.GetComponent<RigidBody>()) continue; // ground, walls, markers: the arena itself
            const Vec3 p = e.GetTransform().Position();
            for (float h : {0.0f, 1.0f, 1.8f}) {
                const Vec2 s = OnScreen(p + Vec3(0, h, 0));
                EXPECT_FALSE(InView(s) && underHud(s)) << e.Name() << " at " << h << " m is under the HUD at " << s.x
                                                       << ", " << s.y;
            }
        }
    }
}

// A gunner's rifle and a grenadier's launcher are held in the right hand: what is drawn of them
// hangs from the rig's hand bone, so it follows the arm, falls with the body and darkens with it
// within half a second of the kill. Where the shots leave stays at the mount, off the arm.
TEST_F(LevelPresentation, AGunnersAndAGrenadiersWeaponIsHeldInTheHandAndDarkensWithTheBody) {
    auto under = [](const Transform* t, std::string_view name) {
        for (; t; t = t->Parent())
            if (t->GetEntity().Name() == name) return t;
        return static_cast<const Transform*>(nullptr);
    };
    auto luma = [](Color c) { return 0.299f * c.x + 0.587f * c.y + 0.114f * c.z; };
    for (const char* level : {"A_Gunner", "C_Grenadier"}) {
        SCOPED_TRACE(level);
        OnlyLevel("good", level);
        if (std::string_view(level) == "A_Gunner") {
            StartFromMenu();
        } else {
            Click("Restart");
            WaitForBattle();
        }
        ASSERT_EQ(CurrentLevel()->Enemies().size(), 1u);
        const Transform& enemy = CurrentLevel()->Enemies()[0]->Transform();
        const auto* holder = enemy.GetEntity().GetComponentInChildren<EnemyTargetingController>();
        ASSERT_NE(holder, nullptr);
        const WeaponBase* weapon = holder->Gun();
        ASSERT_NE(weapon, nullptr);
        const Transform* model = weapon->HeldModel();
        ASSERT_NE(model, nullptr);
        const Transform* hand = under(model, "LowerArmR");
        ASSERT_NE(hand, nullptr) << "the model hangs from the hand bone";
        EXPECT_EQ(under(&weapon->GetTransform(), "Rig"), nullptr) << "the gun, and its muzzles, stay at the mount";
        std::vector<MeshRenderer*> meshes;
        model->GetEntity().GetComponentsInChildren<MeshRenderer>(meshes);
        ASSERT_GE(meshes.size(), 3u);
        std::vector<Color> alive;
        for (const MeshRenderer* m : meshes) alive.push_back(m->color);
        const Vec3 grip = glm::inverse(hand->Rotation()) * (model->Position() - hand->Position());

        ASSERT_TRUE(KillEveryEnemy()) << "the player was beaten";
        Frames(30); // half a second of real time, in the slow motion after the kill
        for (size_t i = 0; i < meshes.size(); ++i)
            EXPECT_LT(luma(meshes[i]->color), 0.75f * luma(alive[i])) << meshes[i]->GetEntity().Name() << " darkens";
        const Vec3 gripNow = glm::inverse(hand->Rotation()) * (model->Position() - hand->Position());
        EXPECT_LT(glm::length(gripNow - grip), 1e-3f) << "still in the hand as the body falls";
    }
}

// The helper banner sits at the foot of the screen, over the ground behind the player, and goes
// see-through wherever a living enemy comes under it, easing back once nothing is.
TEST_F(LevelPresentation, TheHelperBannerSeesThroughToAnEnemyUnderIt) {
    StartFromMenu();
    Entity* banner = HudPart("KillHelper");
    ASSERT_NE(banner, nullptr);
    banner->SetActive(true); // as a kill's message shows it
    UiRect& rect = *banner->GetComponent<UiRect>();
    const UiFade& fade = *banner->GetComponent<UiFade>();
    const SeeThroughOverPlay& seeThrough = *banner->GetComponent<SeeThroughOverPlay>();
    const Rect atFoot = rect.ScreenRect();
    EXPECT_LT(atFoot.Max().y, OnScreen(ThePlayer().GetTransform().Position()).y) << "below the player's feet";
    Frames(15);
    EXPECT_FALSE(seeThrough.Covering());
    EXPECT_FLOAT_EQ(fade.Alpha(), 1) << "nothing under it: solid";

    // The banner moved over an enemy's middle, as a level of another layout could have it.
    const IEnemy* shown = nullptr;
    for (const auto& e : CurrentLevel()->Enemies())
        if (e && InView(OnScreen(e->Transform().Position()))) shown = e.Get();
    ASSERT_NE(shown, nullptr) << "the first level opens with an enemy in view";
    const float enemyY = OnScreen(shown->Transform().Position() + Vec3(0, 0.9f, 0)).y;
    const float pixelsPerUnit = atFoot.size.y / rect.sizeDelta.y;
    const Vec2 home = rect.anchoredPosition;
    rect.anchoredPosition.y = (enemyY - atFoot.size.y * 0.5f) / pixelsPerUnit;
    Frames(1);
    EXPECT_TRUE(seeThrough.Covering());
    EXPECT_GT(fade.Alpha(), seeThrough.seeThrough) << "eased, not stepped";
    Frames(15);
    EXPECT_FLOAT_EQ(fade.Alpha(), seeThrough.seeThrough);
    rect.anchoredPosition = home;
    Frames(15);
    EXPECT_FLOAT_EQ(fade.Alpha(), 1);
}

// The result screen sums the level up and labels its button for what it does: after a loss it
// replays, after a win it goes on.
TEST_F(LevelPresentation, TheResultScreenShowsTheLevelTimeAndCutsAndLabelsItsButton) {
    StartFromMenu();
    EXPECT_EQ(HudText("Level/Label"), "Level 1");
    ASSERT_TRUE(StandInFrontOfAnEnemy());
    ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 600));
    EXPECT_EQ(TextOf("Header"), "Game Over");
    EXPECT_EQ(TextOf("Next/Label"), "Retry");
    EXPECT_EQ(TextOf("Level"), "Level 1");
    EXPECT_EQ(TextOf("Kills"), "0 / 2 cut");
    const std::string lost = TextOf("Time");
    ASSERT_GE(lost.size(), 3u);
    EXPECT_GT(std::stof(lost), 0.5f) << lost;
    EXPECT_EQ(lost.substr(lost.size() - 2), " s");

    Click("Next");
    WaitForBattle();
    ASSERT_TRUE(KillEveryEnemy());
    Portal* portal = CurrentLevel()->CurrentPortal();
    ASSERT_NE(portal, nullptr);
    Frames(40);
    for (int tries = 0; tries < 4 && LevelManager::CompletedLevelsCount() == 0; ++tries)
        DashTowards(portal->GetTransform().Position(), 0.5f);
    ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 600));
    EXPECT_EQ(TextOf("Header"), "You win!");
    EXPECT_EQ(TextOf("Next/Label"), "Next");
    EXPECT_EQ(TextOf("Level"), "Level 1") << "the level just won, not the one the count now points at";
    EXPECT_EQ(TextOf("Kills"), "2 / 2 cut");
    Click("Next");
    WaitForBattle();
    EXPECT_EQ(HudText("Level/Label"), "Level 2");
}

// The first bomb level met tells the player what sets bombs off, once: the save remembers it.
TEST_F(LevelPresentation, TheBombHintShowsOnceOnTheFirstBombLevel) {
    int bombLevel = -1;
    const auto& levels = engine.GetAssets().Data<LevelDatas>("data/LevelDatas").AvailableLevels();
    for (size_t i = 0; i < levels.size() && bombLevel < 0; ++i)
        if (levels[i] && levels[i].Get()->GetComponentInChildren<BombHint>(true)) bombLevel = static_cast<int>(i);
    ASSERT_GE(bombLevel, 0) << "no built-in level carries the hint";
    StartAtLevel(bombLevel);
    Entity* helper = HudPart("KillHelper");
    ASSERT_NE(helper, nullptr);
    EXPECT_TRUE(helper->ActiveSelf()) << "the hint is up as the battle starts";
    const std::string hint = HudText("KillHelper/Message");
    EXPECT_NE(hint.find("bombs"), std::string::npos) << hint;
    EXPECT_EQ(saves->GetInt(Tags::SaveKeys::BombHintShown), 1);

    Click("Restart");
    WaitForBattle();
    EXPECT_FALSE(helper->ActiveSelf()) << "shown once is enough";

    // A later start reads the save afresh: still not shown. The old store goes first, as at an
    // exit, so what its writer holds is on disk before the new one reads.
    Services::SetSaveStore(nullptr);
    saves.reset();
    saves = std::make_unique<SaveStore>(saveDir);
    Services::SetSaveStore(saves.get());
    Click("Restart");
    WaitForBattle();
    EXPECT_FALSE(helper->ActiveSelf());
}

// No text of any screen is drawn smaller than 24 px on a 540 x 960 phone.
TEST_F(LevelPresentation, NoScreenTextIsSmallerThan24PixelsAt540By960) {
    ASSERT_EQ(Screen::Width(), 540);
    ASSERT_EQ(Screen::Height(), 960);
    ASSERT_TRUE(Until([&] { return ShownName() == "MainMenuScreen"; }, 60));
    ScreensManager& screens = *ScreensManager::Instance();
    ResultScreenData result{true, 3, 12.5f, 2, 3};
    const std::function<void()> show[] = {
        [&] { screens.ShowScreen<MainMenuScreen>(); }, [&] { screens.ShowScreen<LoadingScreen>(); },
        [&] { screens.ShowScreen<GameScreen>(); }, [&] { screens.ShowScreen<ResultScreen>(result); },
        [&] {
            LevelSelectData levels;
            levels.rows.assign(20, LevelSelectRow{12, false, false, 4500, 2});
            screens.ShowScreen<LevelSelectScreen>(levels);
        },
        [&] { screens.ShowScreen<EndingScreen>(EndingScreenData{8, 8, 61000, 17, 24}); }};
    int checked = 0;
    for (const auto& s : show) {
        s();
        ScreenBase* shown = screens.CurrentScreen();
        ASSERT_NE(shown, nullptr);
        const Canvas* canvas = shown->GetEntity().GetComponentInParent<Canvas>();
        ASSERT_NE(canvas, nullptr);
        std::vector<Text*> texts;
        shown->GetEntity().GetComponentsInChildren<Text>(texts, true);
        for (const Text* t : texts) {
            EXPECT_GE(static_cast<float>(t->fontSize) * canvas->ScaleFactor(), 24.0f)
                << shown->TypeName() << "/" << t->GetEntity().Name() << " at " << t->fontSize;
            ++checked;
        }
    }
    EXPECT_GE(checked, 12);
}

} // namespace
} // namespace sb::flowtest
