// The settings screen, played through the pointer from the main menu: every setting applies at
// once (the mixer, the juice) and is still there when the game starts again; "Reset progress"
// asks first and then forgets the progress, never the settings; Back returns to the screen that
// opened it.
#include "flow/GameFlowFixture.h"

#include "core/PlayerSettings.h"
#include "core/SaveKeys.h"
#include "core/SettingsKeys.h"
#include "platform/audio/AudioSystem.h"
#include "presentation/CameraShake.h"
#include "presentation/HitStop.h"

namespace sb::flowtest {
namespace {

class SettingsScreenTest : public GameFlow {
protected:
    void SetUp() override {
        audio = &AudioSystem::Install(engine, AudioSystem::Output::Loopback);
        GameFlow::SetUp();
        ASSERT_TRUE(Until([&] { return ShownName() == "MainMenuScreen" && SceneLoaded("MainMenu"); }, 60));
    }
    void OpenFromMenu() {
        Click("Settings");
        ASSERT_EQ(ShownName(), "SettingsScreen");
    }
    Entity* Prompt() const {
        Transform* t = Shown() ? Shown()->GetTransform().Find("Confirm") : nullptr;
        return t ? &t->GetEntity() : nullptr;
    }
    AudioSystem* audio = nullptr;
};

TEST_F(SettingsScreenTest, SettingsChangedWithThePointerApplyAtOnceAndSurviveARestart) {
    OpenFromMenu();
    // A save without settings shows what plays: data/AudioSettings' volumes, every switch off.
    EXPECT_EQ(TextOf("Master/Value"), "80%");
    EXPECT_EQ(TextOf("Effects/Value"), "100%");
    EXPECT_EQ(TextOf("Music/Value"), "60%");
    EXPECT_EQ(TextOf("ReduceMotion/Toggle/Label"), "Off");
    EXPECT_EQ(TextOf("FrameStats/Toggle/Label"), "Off");
    EXPECT_FALSE(saves->HasKey(Tags::SettingsKeys::MasterVolume)) << "showing the screen writes nothing";

    struct Press {
        const char* button;
        const char* label;
        const char* shows;
    };
    const Press presses[] = {
        {"Master/Down", "Master/Value", "70%"},      {"Master/Down", "Master/Value", "60%"},
        {"Effects/Down", "Effects/Value", "90%"},    {"Effects/Up", "Effects/Value", "100%"},
        {"Effects/Up", "Effects/Value", "100%"},     {"Music/Up", "Music/Value", "70%"},
        {"ReduceMotion/Toggle", "ReduceMotion/Toggle/Label", "On"},
        {"FrameStats/Toggle", "FrameStats/Toggle/Label", "On"},
    };
    for (const Press& p : presses) {
        SCOPED_TRACE(p.button);
        Click(p.button);
        EXPECT_EQ(TextOf(p.label), p.shows);
    }
    // At once: the mixer plays at the new volumes, and the juice no longer moves the picture.
    EXPECT_FLOAT_EQ(audio->MasterVolume(), 0.6f);
    EXPECT_FLOAT_EQ(audio->Volume(AudioGroup::Effects), 1.0f);
    EXPECT_FLOAT_EQ(audio->Volume(AudioGroup::Music), 0.7f);
    engine.SetHoldsAllowed(true);
    CameraShake::Reset();
    CameraShake::Kick(0.4f, 1);
    HitStop::Request(4);
    EXPECT_EQ(CameraShake::Strength(), 0) << "reduce motion: no shake";
    EXPECT_EQ(engine.HeldFramesLeft(), 0) << "reduce motion: no hit-stop";
    EXPECT_EQ(log.Count(EventKeys::MenuSettings), 0) << "not a key the log follows";

    Click("Back");
    EXPECT_EQ(ShownName(), "MainMenuScreen");

    // The game starts again: the store goes first, as at an exit, then a new engine and store on
    // the same folder, with a mixer set up from the data again.
    Services::SetSaveStore(nullptr);
    saves.reset();
    engineOwner.reset();
    saves = std::make_unique<SaveStore>(saveDir);
    Services::SetSaveStore(saves.get());
    Engine again(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
    AudioSystem& mixer = AudioSystem::Install(again, AudioSystem::Output::Loopback);
    again.Scenes().LoadScene(0);
    for (int i = 0; i < 10; ++i) again.Step(1.0 / 60);
    EXPECT_FLOAT_EQ(mixer.MasterVolume(), 0.6f);
    EXPECT_FLOAT_EQ(mixer.Volume(AudioGroup::Effects), 1.0f);
    EXPECT_FLOAT_EQ(mixer.Volume(AudioGroup::Music), 0.7f);
    EXPECT_TRUE(PlayerSettings::IsOn(Setting::ReduceMotion));
    EXPECT_TRUE(PlayerSettings::IsOn(Setting::ShowFrameStats));
    EventsManager::Instance().Send(EventKeys::MenuSettings);
    ScreenBase* shown = ScreensManager::Instance()->CurrentScreen();
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->TypeName(), "SettingsScreen");
    const Text* master = shown->GetTransform().Find("Master/Value")->GetEntity().GetComponent<Text>();
    EXPECT_EQ(master->text, "60%");
}

TEST_F(SettingsScreenTest, ResetProgressAsksThenForgetsTheProgressButNotTheSettings) {
    const std::pair<const char*, int> progress[] = {{Tags::SaveKeys::LevelsCompletedCount, 5},
                                                    {"levels/Level01/best-time-ms", 12000},
                                                    {"levels/Level01/grade", 2},
                                                    {"packs/mine/levels-completed-count", 2},
                                                    {Tags::SaveKeys::BombHintShown, 1}};
    for (const auto& [key, value] : progress) ASSERT_TRUE(saves->SetInt(key, value));
    ASSERT_TRUE(PlayerSettings::Set(Setting::MasterVolume, 40));
    ASSERT_TRUE(PlayerSettings::Set(Setting::ReduceMotion, 1));
    OpenFromMenu();
    ASSERT_NE(Prompt(), nullptr);
    EXPECT_FALSE(Prompt()->ActiveSelf());

    struct Step {
        const char* press;
        bool promptAfter;
        bool progressKept;
        const char* shown;
    };
    const Step steps[] = {
        {"ResetProgress", true, true, "SettingsScreen"},
        {"Back", true, true, "SettingsScreen"}, // the prompt covers the screen: nothing under it is pressed
        {"Confirm/Cancel", false, true, "SettingsScreen"},
        {"ResetProgress", true, true, "SettingsScreen"},
        {"Confirm/Reset", false, false, "SettingsScreen"},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.press);
        Click(s.press);
        EXPECT_EQ(ShownName(), s.shown);
        ASSERT_NE(Prompt(), nullptr);
        EXPECT_EQ(Prompt()->ActiveSelf(), s.promptAfter);
        for (const auto& [key, value] : progress) EXPECT_EQ(saves->HasKey(key), s.progressKept) << key;
    }
    EXPECT_EQ(TextOf("ResetNote"), "Progress reset");
    EXPECT_EQ(PlayerSettings::Get(Setting::MasterVolume), 40);
    EXPECT_TRUE(PlayerSettings::IsOn(Setting::ReduceMotion));
    EXPECT_EQ(saves->GetInt(SaveStore::VersionKey), SaveStore::Version);

    // On disk too, and the menu's Start plays the first level again.
    ASSERT_TRUE(saves->Flush());
    SaveStore reread(saveDir);
    for (const auto& [key, value] : progress) EXPECT_FALSE(reread.HasKey(key)) << key;
    EXPECT_EQ(reread.GetInt(Tags::SettingsKeys::MasterVolume), 40);
    Click("Back");
    Click("Start");
    WaitForBattle();
    EXPECT_EQ(saves->GetInt(Tags::SaveKeys::LevelsCompletedCount), 0);
    EXPECT_EQ(TextOf("Level/Label"), "Level 1");
}

// Opened from the main menu by its button, or by the key the pause screen's button sends while
// the game screen is up: Back shows that screen again.
TEST_F(SettingsScreenTest, BackReturnsToTheScreenThatOpenedIt) {
    OpenFromMenu();
    Click("Back");
    EXPECT_EQ(ShownName(), "MainMenuScreen");

    Click("Start");
    WaitForBattle();
    ASSERT_EQ(ShownName(), "GameScreen");
    EventsManager::Instance().Send(EventKeys::MenuSettings);
    Frames(1);
    ASSERT_EQ(ShownName(), "SettingsScreen");
    EventsManager::Instance().Send(EventKeys::MenuSettings); // a second open changes nothing
    Click("Back");
    EXPECT_EQ(ShownName(), "GameScreen");
}

} // namespace
} // namespace sb::flowtest
