// The keys of the screens around the levels, pressed as a person would: Escape and the phone's
// back action go back (the settings, the level select) or cancel (the reset prompt); Enter and
// Space press the screen's one obvious button (Start, Resume, Next or Retry). A key does what a
// click of its button does and nothing else: one step per press, never two screens at once.
#include "flow/GameFlowFixture.h"

#include "flow/GamePause.h"
#include "ui/PauseScreen.h"

namespace sb::flowtest {
namespace {

class ScreenKeysFlow : public GameFlow {
protected:
    void SetUp() override {
        GameFlow::SetUp();
        for (const char* k : Keys) EventsManager::Instance().Subscribe(k, keys);
        ASSERT_TRUE(Until([&] { return ShownName() == "MainMenuScreen" && SceneLoaded("MainMenu"); }, 60));
    }
    void TearDown() override {
        for (const char* k : Keys) EventsManager::Instance().Unsubscribe(k, keys);
        GameFlow::TearDown();
    }
    bool PromptShown() const {
        Transform* t = Shown() ? Shown()->GetTransform().Find("Confirm") : nullptr;
        return t && t->GetEntity().ActiveInHierarchy();
    }
    bool PauseScreenShown() const { return ScreensManager::Instance()->Shown<PauseScreen>() != nullptr; }

    static constexpr const char* Keys[] = {EventKeys::SettingsBack, EventKeys::SettingsResetCancel,
                                           EventKeys::SettingsResetConfirm, EventKeys::LevelSelectBack};
    KeyLog keys;
};

// On the menus: every back key on each screen that has a back, and the keys that must do nothing.
TEST_F(ScreenKeysFlow, BackKeysLeaveTheSettingsAndTheLevelSelectAndCancelThePrompt) {
    struct Row {
        const char* what;
        const char* open; // the main menu's button that shows the screen
        const char* screen;
        Key key;
        const char* sent;
    };
    const Row rows[] = {
        {"settings, Escape", "Settings", "SettingsScreen", Key::Escape, EventKeys::SettingsBack},
        {"settings, back action", "Settings", "SettingsScreen", Key::Back, EventKeys::SettingsBack},
        {"level select, Escape", "Levels", "LevelSelectScreen", Key::Escape, EventKeys::LevelSelectBack},
        {"level select, back action", "Levels", "LevelSelectScreen", Key::Back, EventKeys::LevelSelectBack},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        Click(r.open);
        ASSERT_EQ(ShownName(), r.screen);
        for (Key idle : {Key::Enter, Key::Space, Key::P}) Tap(idle);
        EXPECT_EQ(ShownName(), r.screen) << "no key but back leaves it";
        const int sent = keys.Count(r.sent);
        Tap(r.key);
        EXPECT_EQ(keys.Count(r.sent), sent + 1) << "the key is a press of the Back button";
        EXPECT_EQ(ShownName(), "MainMenuScreen");
        Frames(5);
        EXPECT_EQ(ShownName(), "MainMenuScreen") << "and only that: the main menu does not take it again";
    }
    Tap(Key::Escape);
    EXPECT_EQ(ShownName(), "MainMenuScreen") << "the main menu has no back";

    // The reset prompt: back cancels it and only it; the next back leaves the screen.
    Click("Settings");
    Click("ResetProgress");
    ASSERT_TRUE(PromptShown());
    for (Key idle : {Key::Enter, Key::Space}) Tap(idle);
    EXPECT_TRUE(PromptShown()) << "a key never answers yes to forgetting the progress";
    EXPECT_EQ(keys.Count(EventKeys::SettingsResetConfirm), 0);
    const int back = keys.Count(EventKeys::SettingsBack);
    Tap(Key::Escape);
    EXPECT_FALSE(PromptShown());
    EXPECT_EQ(keys.Count(EventKeys::SettingsResetCancel), 1);
    EXPECT_EQ(keys.Count(EventKeys::SettingsBack), back) << "cancelling the prompt does not leave the screen as well";
    EXPECT_EQ(ShownName(), "SettingsScreen");
    Tap(Key::Escape);
    EXPECT_EQ(ShownName(), "MainMenuScreen");
}

// Enter and Space press the obvious button: Start on the main menu, Resume on the pause screen,
// Retry on the result screen; Escape on the settings opened from the pause goes back to the
// pause screen, the game still paused.
TEST_F(ScreenKeysFlow, EnterAndSpacePressTheMainButtonAndTheSettingsGoBackToThePause) {
    Tap(Key::Enter);
    EXPECT_EQ(log.Count(EventKeys::StartGame), 1) << "Enter is Start";
    WaitForBattle();
    Tap(Key::Space);
    Tap(Key::Enter);
    EXPECT_FALSE(engine.Paused()) << "in play the keys are no buttons";

    Tap(Key::Escape);
    ASSERT_TRUE(engine.Paused());
    ClickOn(*ScreensManager::Instance()->Shown<PauseScreen>(), "Settings");
    ASSERT_EQ(ShownName(), "SettingsScreen");
    Tap(Key::Escape);
    Frames(1); // the pause screen follows the game screen back in the frame after
    EXPECT_EQ(ShownName(), "GameScreen");
    EXPECT_TRUE(PauseScreenShown()) << "back to the pause screen";
    EXPECT_TRUE(engine.Paused()) << "the same press does not also resume";
    Frames(5);
    EXPECT_TRUE(engine.Paused());
    const int resumed = log.Count(EventKeys::PauseResume);
    Tap(Key::Space);
    EXPECT_EQ(log.Count(EventKeys::PauseResume), resumed + 1) << "Space is Resume";
    Frames(1);
    EXPECT_FALSE(engine.Paused());

    ASSERT_TRUE(StandInFrontOfAnEnemy());
    ASSERT_TRUE(Until([&] { return ShownName() == "ResultScreen"; }, 600));
    const int next = log.Count(EventKeys::ResultScreenNext);
    Tap(Key::Escape);
    EXPECT_EQ(ShownName(), "ResultScreen") << "the result screen has no back";
    Tap(Key::Enter);
    EXPECT_EQ(log.Count(EventKeys::ResultScreenNext), next + 1) << "Enter is Retry";
    WaitForBattle();
}

} // namespace
} // namespace sb::flowtest
