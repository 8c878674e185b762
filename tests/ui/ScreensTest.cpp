/*
 * Tests the real screens from the game's assets: the HUD's enemy counter and kill messages, the
 * result header, the buttons' keys and sizes, the loading screen and image scaling. HUD tests
 * build a small level, show the HUD, give it helper texts and then send GameLevelCreated, which
 * makes it read the level. Kills reach it from the enemies' health, and messages expire as the
 * engine is stepped. Button tests press at real screen positions and read the keys that a bus
 * recorder collected. The scaling tests need no screens manager, and one of them is plain
 * arithmetic without an engine.
 */
#include "ui/GameScreen.h"
#include "ui/ImageScaler.h"
#include "ui/IngameHelperTexts.h"
#include "ui/LoadingScreen.h"
#include "ui/MainMenuScreen.h"
#include "ui/ResultScreen.h"
#include "ui/ResultScreenData.h"
#include "ui/ScreensManager.h"

#include "actor/HealthComponent.h"
#include "actor/IEnemy.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelDatas.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/TypeRegistry.h"
#include "platform/input/Pointer.h"
#include "platform/physics/Collider.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/UiRect.h"

#include "flow/StandInLevel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace sb {

// An enemy the level can count and nothing more: its health is what dies.
class HudTestEnemy final : public Component, public IEnemy {
public:
    Ref<HealthComponent> health;
    Event<IEnemy*> deathEvent;
    void Reflect(Fields& f) override { f("health", health); }
    // An enemy without a health component counts as dead instead of failing.
    bool IsAlive() const override { return health && health->IsAlive(); }
    sb::Transform& Transform() const override { return GetTransform(); }
    Event<IEnemy*>& DeathEvent() override { return deathEvent; }
    // Unlike IsAlive, this needs `health` to be set, because it is dereferenced without a test.
    IDamagedObject& DamagedObject() override { return *health; }
    void Dispose() override {}
};
SB_REGISTER_COMPONENT(HudTestEnemy);

namespace {

using Keys = std::vector<std::string>;

struct BusRecorder final : IEventHandler {
    Keys keys;
    void OnEvent(std::string_view key, std::span<const std::any>) override { keys.emplace_back(key); }
};

constexpr double Frame = 1.0 / 60;

// The shipped screens (assets/templates) under the shipped screens manager, with a level of five
// enemies built here and handed to the level manager the way the level flow does.
class Screens : public ::testing::Test {
protected:
    void SetUp() override {
        // The bus is reached through a singleton, so TearDown must unsubscribe exactly these keys
        // before the recorder goes away with the fixture.
        for (const char* k : {EventKeys::StartGame, EventKeys::RestartGame, EventKeys::ResultScreenNext})
            EventsManager::Instance().Subscribe(k, bus);
    }
    void TearDown() override {
        for (const char* k : {EventKeys::StartGame, EventKeys::RestartGame, EventKeys::ResultScreenNext})
            EventsManager::Instance().Unsubscribe(k, bus);
    }

    // Returns the manager's current screen as a T, not a fresh object. A screen of another type
    // makes the cast null and fails the check. Screens are reused, so a reference from an earlier
    // Show stays usable after another screen replaces it.
    template <class T>
    T& Show(std::any data = {}) {
        manager.ShowScreen<T>(data);
        T* screen = dynamic_cast<T*>(manager.CurrentScreen());
        EXPECT_NE(screen, nullptr);
        return *screen;
    }

    // A level template with `enemies` enemies, created by a level controller that the level
    // manager knows as current.
    void CreateLevel(int enemies) {
        level.Create<HudTestEnemy>(engine, "HudLevel", enemies, Vec3(0, 0.5f, 10), Vec3(2, 0, 0));
        controller = level.controller;
    }
    // CreateLevel must have run first, since `controller` is null until then. Tests kill 0, 1 and
    // 2 in turn, which relies on dead enemies keeping their place in the list and on one hit being
    // enough.
    void Kill(int index) {
        auto& enemies = dynamic_cast<Level*>(controller->CurrentLevel())->Enemies();
        enemies[static_cast<size_t>(index)]->DamagedObject().Damage(DamageInfo{1, 0, {0, 0, 1}});
    }
    // The caller owns the result and the HUD is handed a Ref made from the raw pointer, so the
    // unique_ptr has to stay in scope while the HUD handles events.
    static std::unique_ptr<IngameHelperTexts> Texts(std::vector<KilledEnemiesHelperInfo> rows) {
        auto texts = std::make_unique<IngameHelperTexts>();
        texts->killedEnemiesHelperInfos = std::move(rows);
        return texts;
    }
    static KilledEnemiesHelperInfo Row(int kills, const char* text) {
        KilledEnemiesHelperInfo row;
        row.KilledEnimiesCount = kills;
        row.HelperText = text;
        return row;
    }
    // Presses at the centre of the button's rectangle on screen instead of calling Click, so
    // layout and hit testing are covered too. A button hidden or overlapped there would not send
    // its key.
    void Tap(const Button& button) {
        const Vec2 at = button.GetEntity().GetComponent<UiRect>()->ScreenRect().Center();
        Pointer::Press(at);
        engine.Step(Frame);
        Pointer::Release();
        engine.Step(Frame);
    }
    static Button& ButtonAt(const ScreenBase& screen, const char* path) {
        return *screen.GetTransform().Find(path)->GetEntity().GetComponent<Button>();
    }
    static std::string Label(const Ref<Text>& text) { return text.Get() ? text.Get()->text : "<none>"; }
    void StepSeconds(double seconds) {
        // Adding 0.5 rounds to the nearest frame. A wait of 0.55 s is 33 frames, and plain
        // truncation could turn 32.999 into 32. A wait of zero runs no steps.
        for (int f = 0; f < static_cast<int>(seconds / Frame + 0.5); ++f) engine.Step(Frame);
    }

    // Must stay above `manager`: members are initialised in declaration order, and the manager
    // instance comes from the assets this engine loads.
    Engine engine{Engine::Options{STILLBLADE_ASSETS_DIR, nullptr}};
    ScreensManager& manager = *ScreensManager::Instance();
    BusRecorder bus;
    StandInLevel level;
    LevelController* controller = nullptr;
};

TEST_F(Screens, TheHudCountsTheLivingAndShowsHelpersAtTheirKillCounts) {
    CreateLevel(5);
    auto texts = Texts({Row(1, "one kill"), Row(3, "three kills")});
    GameScreen& hud = Show<GameScreen>();
    // Texts and duration are set before GameLevelCreated is sent, because a row for zero kills
    // would be shown by that very event.
    hud.helperTexts = Ref<IngameHelperTexts>(texts.get());
    hud.killedEnemiesAnimationDuration = 1;
    Entity& helper = *hud.killedEnemiesHelperRoot.Get();
    EventsManager::Instance().Send(EventKeys::GameLevelCreated);

    // The waits add up across rows. The first message starts at the first kill and lasts 1 s:
    // after 0.5 s it is still up, and after 0.5 + 0.55 = 1.05 s it is gone. Its text stays in the
    // label while hidden, so the helper's active state is what tells the two apart.
    const struct {
        const char* step;
        int kill;         // enemy to kill first, or -1
        double wait;      // game seconds to let pass after it
        const char* counter;
        bool helperShown;
        const char* helper;
    } steps[] = {
        {"created with five alive", -1, 0, "X5", false, ""},
        {"the first kill shows its row", 0, 0, "X4", true, "one kill"},
        {"the second kill has no row: only the counter moves", 1, 0.5, "X3", true, "one kill"},
        {"the first message goes after its full duration", -1, 0.55, "X3", false, "one kill"},
        {"the third kill shows its row", 2, 0, "X2", true, "three kills"},
    };
    for (const auto& s : steps) {
        if (s.kill >= 0) Kill(s.kill);
        StepSeconds(s.wait);
        EXPECT_EQ(Label(hud.enemiesCounter), s.counter) << s.step;
        EXPECT_EQ(helper.ActiveSelf(), s.helperShown) << s.step;
        EXPECT_EQ(Label(hud.killedEnemiesText), s.helper) << s.step;
    }
    // The count taken at creation is not lowered by kills; five less the two still alive gives the
    // three kills that picked the last row.
    EXPECT_EQ(hud.StartEnemiesCount(), 5);
}

TEST_F(Screens, AMatchingKillWhileAMessageShowsRestartsTheFullDuration) {
    CreateLevel(5);
    auto texts = Texts({Row(1, "one"), Row(2, "two"), Row(2, "second two")});
    GameScreen& hud = Show<GameScreen>();
    hud.helperTexts = Ref<IngameHelperTexts>(texts.get());
    hud.killedEnemiesAnimationDuration = 1;
    Entity& helper = *hud.killedEnemiesHelperRoot.Get();
    EventsManager::Instance().Send(EventKeys::GameLevelCreated);
    Kill(0);
    // The first message would end at 1.0 s. The second kill at 0.8 s moves the end to 1.8 s, so
    // the helper is still up at 1.3 s and gone at 1.85 s. A leftover timer from the first message
    // would hide it too early.
    StepSeconds(0.8);
    Kill(1);
    EXPECT_EQ(Label(hud.killedEnemiesText), "two") << "the first of two rows for one count wins";
    StepSeconds(0.5);
    EXPECT_TRUE(helper.ActiveSelf()) << "the first message's hide never fires";
    StepSeconds(0.55);
    EXPECT_FALSE(helper.ActiveSelf());
}

TEST_F(Screens, AZeroKillRowShowsAtCreationAndAMessageOutlastsSlowMotionInRealTime) {
    CreateLevel(2);
    auto texts = Texts({Row(0, "go!")});
    GameScreen& hud = Show<GameScreen>();
    hud.helperTexts = Ref<IngameHelperTexts>(texts.get());
    // At time scale 0.1 this takes 2 s of stepping. The checks sit on both sides of it, at 1.9 s
    // and 2.1 s, which are 0.19 and 0.21 s of game time.
    hud.killedEnemiesAnimationDuration = 0.2f;
    Entity& helper = *hud.killedEnemiesHelperRoot.Get();
    Time::SetTimeScale(0.1f);
    EventsManager::Instance().Send(EventKeys::GameLevelCreated);
    EXPECT_TRUE(helper.ActiveSelf());
    EXPECT_EQ(Label(hud.killedEnemiesText), "go!");
    StepSeconds(1.9); // 0.19 s of game time
    EXPECT_TRUE(helper.ActiveSelf()) << "the duration counts game time";
    StepSeconds(0.2);
    EXPECT_FALSE(helper.ActiveSelf());
    // The scale is static state, so it is put back for the tests that follow.
    Time::SetTimeScale(1);
}

TEST_F(Screens, AHiddenHudHearsNothingAndANewLevelHidesTheOldMessage) {
    CreateLevel(3);
    auto texts = Texts({Row(1, "one")});
    GameScreen& hud = Show<GameScreen>();
    hud.helperTexts = Ref<IngameHelperTexts>(texts.get());
    EventsManager::Instance().Send(EventKeys::GameLevelCreated);
    Kill(0);
    EXPECT_TRUE(hud.killedEnemiesHelperRoot.Get()->ActiveSelf());
    EventsManager::Instance().Send(EventKeys::GameLevelCreated); // the same level made anew
    EXPECT_FALSE(hud.killedEnemiesHelperRoot.Get()->ActiveSelf());
    // Two of the three enemies are alive when the event comes again, so the HUD takes 2 as its new
    // starting count.
    EXPECT_EQ(hud.StartEnemiesCount(), 2);
    manager.HideScreen<GameScreen>();
    // The enemy does die, which would bring the counter to "X1" if the hidden HUD were still
    // listening.
    Kill(1);
    EXPECT_EQ(Label(hud.enemiesCounter), "X2") << "hidden: the kill is not heard";
}

TEST_F(Screens, WithoutALevelTheHudReadsNoEnemies) {
    GameScreen& hud = Show<GameScreen>();
    // No level was created, so the HUD must cope with having no current level and show zero.
    EventsManager::Instance().Send(EventKeys::GameLevelCreated);
    EXPECT_EQ(Label(hud.enemiesCounter), "X0");
}

TEST_F(Screens, TheResultHeaderFollowsTheOutcomeAndItsButtonSendsNext) {
    // The order matters: the second win shows that the header changes back after a loss, and the
    // show without data has an earlier header to keep.
    const struct { std::any data; const char* header; } shows[] = {
        {ResultScreenData{true}, "You win!"},
        {ResultScreenData{false}, "Game Over"},
        {ResultScreenData{true}, "You win!"},
        {std::any{}, "You win!"}, // no data: the header is left as it was
    };
    for (const auto& s : shows) {
        ResultScreen& result = Show<ResultScreen>(s.data);
        EXPECT_EQ(Label(result.resultHeaderText), s.header);
    }
    Tap(ButtonAt(*manager.CurrentScreen(), "Next"));
    EXPECT_EQ(bus.keys, (Keys{"Result/Next"}));
}

TEST_F(Screens, TheMenuAndHudButtonsSendTheirKeysAndAreTouchSized) {
    MainMenuScreen& menu = Show<MainMenuScreen>();
    ASSERT_NE(menu.startButton.Get(), nullptr);
    Tap(*menu.startButton.Get());
    GameScreen& hud = Show<GameScreen>();
    Tap(ButtonAt(hud, "Restart"));
    // One entry per tap, in tap order, also shows that the menu's button sent nothing more once
    // the HUD had replaced it.
    EXPECT_EQ(bus.keys, (Keys{"Menu/StartGame", "Menu/RestartGame"}));

    // 44 points on a 360-point-wide phone is 132 canvas units of 1080.
    ResultScreen& result = Show<ResultScreen>(ResultScreenData{true});
    // Two of these buttons belong to screens that are hidden by now. Their screens still exist, so
    // their layout can be read.
    for (const Button* b : {menu.startButton.Get(), &ButtonAt(hud, "Restart"), &ButtonAt(result, "Next")}) {
        const Vec2 size = b->GetEntity().GetComponent<UiRect>()->CanvasRect().size;
        // The smaller side is the one compared, so a wide but flat button does not pass.
        EXPECT_GE(std::min(size.x, size.y), 132.0f) << b->GetEntity().Name();
    }
}

TEST_F(Screens, TheLoadingScreenReplacesTheCurrentOne) {
    MainMenuScreen& menu = Show<MainMenuScreen>();
    LoadingScreen& loading = Show<LoadingScreen>();
    EXPECT_FALSE(menu.GetEntity().ActiveSelf());
    EXPECT_TRUE(loading.GetEntity().ActiveInHierarchy());
    EXPECT_EQ(loading.GetEntity().Name(), "LoadingScreen");
    Show<GameScreen>();
    EXPECT_FALSE(loading.GetEntity().ActiveSelf());
}

TEST(ImageScaler, SizesTheRectToTheSpritesAspect) {
    using T = ImageScaler::ScaleType;
    // The delta is the wanted size minus the span. For Width, a 540 x 270 sprite across 1080 needs
    // a height of 540, giving 540 - 1920 = -1380. For Height, 1920 tall needs a width of 3840,
    // giving 2760. The square sprite in a 600-high span grows instead, by 1080 - 600 = 480.
    const struct { Vec2 span, sprite; T type; Vec2 delta; } cases[] = {
        {{1080, 1920}, {540, 270}, T::Width, {0, 540 - 1920}},
        {{1080, 1920}, {540, 270}, T::Height, {3840 - 1080, 0}},
        {{1080, 600}, {64, 64}, T::Width, {0, 480}},
        {{200, 100}, {50, 40}, static_cast<T>(7), {-150, -60}}, // unknown: the sprite's own size
    };
    for (const auto& c : cases) {
        const Vec2 d = ImageScaler::SizeDeltaFor(c.span, c.sprite, c.type);
        EXPECT_FLOAT_EQ(d.x, c.delta.x);
        EXPECT_FLOAT_EQ(d.y, c.delta.y);
    }
}

TEST(ImageScaler, OnCreationAndAgainItKeepsOneLayout) {
    Engine engine{Engine::Options{STILLBLADE_ASSETS_DIR, nullptr}};
    Entity& canvas = engine.CreateEntity("Canvas");
    canvas.AddComponent<Canvas>();
    auto make = [&](const char* sprite) -> ImageScaler& {
        Entity& e = engine.CreateEntity(sprite);
        // Kept inactive until the rect, the sprite and the scaler's image reference are in place,
        // because the scaler does its work when it is created on activation.
        e.SetActive(false);
        e.GetTransform().SetParent(&canvas.GetTransform(), false);
        auto& rect = e.AddComponent<UiRect>();
        // Anchors at opposite corners stretch the rect over its parent, so sizeDelta is the
        // difference from the canvas size, and (0, 0) means an exact fill.
        rect.anchorMin = {0, 0};
        rect.anchorMax = {1, 1};
        rect.sizeDelta = {0, 0};
        auto& image = e.AddComponent<Image>();
        image.sprite = sprite;
        auto& scaler = e.AddComponent<ImageScaler>();
        scaler.image = Ref<Image>(image);
        e.SetActive(true);
        return scaler;
    };
    ImageScaler& arrow = make("Arrow"); // 64 x 64 on the 1080 x 1920 canvas
    // A square sprite as wide as the canvas is 1080 high, 840 less than the canvas height of 1920.
    EXPECT_EQ(arrow.RectFrame()->sizeDelta, Vec2(0, 1080 - 1920));
    arrow.AA();
    EXPECT_EQ(arrow.RectFrame()->sizeDelta, Vec2(0, 1080 - 1920)) << "running it again changes nothing";
    EXPECT_EQ(make("NoSuchSprite").RectFrame()->sizeDelta, Vec2(0, 0)) << "no size known: left as authored";
}

} // namespace
} // namespace sb
