// The pause of a level in play, driven as a person would: the HUD's pause button, Escape, P and
// the back action, a lost focus; the pause screen's buttons. The world is the real one (the
// built-in levels, Bullet physics, the test clock).
#include "flow/GameFlowFixture.h"

#include "combat/BulletBase.h"
#include "core/AllocationCounting.h"
#include "combat/Enemy.h"
#include "flow/GamePause.h"
#include "platform/audio/AudioSystem.h"
#include "platform/audio/AudioTestSupport.h"
#include "platform/Subscription.h"
#include "platform/render/Camera.h"
#include "platform/tween/Tween.h"
#include "presentation/NewCameraController.h"
#include "presentation/TimeScaleEase.h"
#include "ui/GameScreen.h"
#include "ui/LoadingScreen.h"
#include "ui/PauseScreen.h"

#include <bit>
#include <cstring>

namespace sb::flowtest {
namespace {

// Counts the physics steps of the world as a component of it.
class StepCounter final : public Component {
public:
    int steps = 0;

protected:
    void OnPhysicsStep() override { ++steps; }
};

class GamePauseFlow : public GameFlow {
protected:
    GamePause& Pause() const {
        Entity* e = engine.FindEntity("GamePause");
        EXPECT_NE(e, nullptr) << "no GamePause in the persistent scene";
        return *e->GetComponent<GamePause>();
    }
    PauseScreen* PauseShown() const {
        ScreensManager* screens = ScreensManager::Instance();
        return screens ? screens->Shown<PauseScreen>() : nullptr;
    }
    bool Paused() const { return engine.Paused() && Pause().IsPaused() && PauseShown(); }

    // The HUD's pause button, pressed where it is drawn.
    void PressPauseButton() {
        ASSERT_EQ(ShownName(), "GameScreen");
        Click("Pause");
    }

    std::vector<BulletBase*> BulletsInFlight() const {
        std::vector<BulletBase*> all, flying;
        for (size_t s = 0; s < engine.Scenes().SceneCount(); ++s) {
            const Scene& scene = engine.Scenes().GetSceneAt(s);
            for (size_t r = 0; r < scene.RootCount(); ++r) {
                std::vector<BulletBase*> found;
                scene.Root(r).GetComponentsInChildren<BulletBase>(found);
                all.insert(all.end(), found.begin(), found.end());
            }
        }
        for (BulletBase* b : all)
            if (b->IsActiveAndEnabled()) flying.push_back(b);
        return flying;
    }

    // Everything of the world a frame could move, as bits: the clocks, the time scales, the
    // physics steps, the player's body, every enemy's body and turning model, every bullet in
    // flight, the follow camera's size and place, the tweens and the ease under way.
    std::vector<uint64_t> World(const StepCounter& steps) const {
        std::vector<uint64_t> w;
        auto bits = [&w](float v) { w.push_back(std::bit_cast<uint32_t>(v)); };
        auto vec = [&bits](Vec3 v) { bits(v.x), bits(v.y), bits(v.z); };
        auto quat = [&bits](Quat q) { bits(q.x), bits(q.y), bits(q.z), bits(q.w); };
        const TimeState& t = const_cast<Engine&>(engine).TimeData();
        w.push_back(std::bit_cast<uint64_t>(t.gameTime));
        w.push_back(std::bit_cast<uint64_t>(t.realTime));
        w.push_back(t.frameCount);
        w.push_back(std::bit_cast<uint64_t>(t.physicsAccumulator));
        bits(t.timeScale), bits(t.physicsStep), bits(Tween::TimeScale());
        w.push_back(static_cast<uint64_t>(steps.steps));
        w.push_back(static_cast<uint64_t>(Tween::ActiveCount()));
        w.push_back(TimeScaleEase::Instance()->Running());
        vec(ThePlayer().GetTransform().Position());
        vec(ThePlayer().GetMovementController()->BodyVelocity());
        for (const auto& e : CurrentLevel()->Enemies()) {
            if (!e) continue;
            vec(e->Transform().Position());
            if (const Enemy* enemy = dynamic_cast<const Enemy*>(e.Get()))
                if (const Transform* model = enemy->modelTransform.Get()) quat(model->Rotation());
        }
        for (const BulletBase* b : BulletsInFlight()) vec(b->GetTransform().Position());
        if (const NewCameraController* rig = NewCameraController::Instance())
            if (const Camera* cam = rig->cam.Get()) {
                bits(cam->orthographicSize);
                vec(cam->GetTransform().Position());
            }
        return w;
    }
};

TEST_F(GamePauseFlow, ThePauseButtonEscapePAndBackPauseAndTheResumeButtonOrTheKeyAgainResumes) {
    StartFromMenu();
    enum class How { Button, Escape, P, Back, Enter, Space };
    struct Row {
        const char* what;
        How open, close;
    };
    const Row rows[] = {
        {"pause button, Resume", How::Button, How::Button},
        {"Escape, Escape", How::Escape, How::Escape},
        {"P, Resume", How::P, How::Button},
        {"back, back", How::Back, How::Back},
        {"pause button, Escape", How::Button, How::Escape},
        {"Escape, Enter (the Resume button's key)", How::Escape, How::Enter},
        {"back, Space", How::Back, How::Space},
    };
    auto act = [this](How how, bool open) {
        switch (how) {
        case How::Button:
            if (open) PressPauseButton();
            else if (PauseScreen* s = PauseShown()) ClickOn(*s, "Resume");
            break;
        case How::Escape: Tap(Key::Escape); break;
        case How::P: Tap(Key::P); break;
        case How::Back: Tap(Key::Back); break;
        case How::Enter: Tap(Key::Enter); break;
        case How::Space: Tap(Key::Space); break;
        }
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const int opened = log.Count(EventKeys::PauseOpen), resumed = log.Count(EventKeys::PauseResume);
        act(r.open, true);
        ASSERT_TRUE(Paused());
        EXPECT_EQ(log.Count(EventKeys::PauseOpen), opened + 1);
        EXPECT_EQ(ShownName(), "GameScreen") << "the pause screen comes over the game screen";
        const double gameTime = Time::GameTime(), realTime = Time::RealTimeSinceStartup();
        const float scale = Time::TimeScale();
        Frames(30);
        EXPECT_EQ(Time::GameTime(), gameTime);
        EXPECT_EQ(Time::RealTimeSinceStartup(), realTime);
        EXPECT_EQ(Time::TimeScale(), scale) << "a pause is no time scale";
        act(r.close, false);
        EXPECT_FALSE(engine.Paused());
        EXPECT_EQ(PauseShown(), nullptr);
        EXPECT_EQ(log.Count(EventKeys::PauseResume), resumed + 1);
        Frames(2);
        EXPECT_GT(Time::GameTime(), gameTime) << "the world runs again";
        EXPECT_EQ(ShownName(), "GameScreen");
    }
    // Outside a level the keys are nobody's: no pause over the menu.
    ASSERT_TRUE(ThePlayer().GetHealthComponent()->IsAlive());
    EventsManager::Instance().Send(EventKeys::RestartGame);
    EXPECT_FALSE(LevelManager::Instance()->InPlay()) << "loading";
    Tap(Key::Escape);
    EXPECT_FALSE(engine.Paused());
}

// A lost focus pauses by itself and never resumes by itself; a drag under way ends without a
// dash. Rows: the window's way (its backend cancels the drag as the focus goes), and Escape in
// the middle of a pull (the pause cancels it, and pauses once the cancel has been applied).
TEST_F(GamePauseFlow, AFocusLossPausesNeverResumesByItselfAndEndsADragWithoutADash) {
    StartFromMenu();
    int dashes = 0, aimEnds = 0, cancelledAims = 0;
    Subscription dashed = ThePlayer().GetMovementController()->OnMovementStartEvent.Listen([&] { ++dashes; });
    Subscription aimed = InputController::AimingEndEvent.Listen([&](AimingData d) {
        ++aimEnds;
        cancelledAims += d.cancelled;
    });
    struct Row {
        const char* what;
        bool focusLoss;
        int framesToPause; // after the frame that hears it
    };
    const Row rows[] = {{"the window loses focus mid-drag", true, 0}, {"Escape mid-drag", false, 1}};
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        const int ends = aimEnds, cancels = cancelledAims;
        const Vec2 middle(Screen::Width() * 0.5f, Screen::Height() * 0.5f);
        Pointer::Press(middle);
        Frames(1);
        Pointer::Move(middle + Vec2(30, -200));
        Frames(4);
        ASSERT_TRUE(Pointer::IsPressed());
        if (r.focusLoss) {
            Pointer::Cancel(); // what WindowInput and WebInput do as the focus goes
            Keyboard::LoseFocus();
            Frames(1);
        } else {
            Tap(Key::Escape);
        }
        EXPECT_EQ(Pause().IsOpening(), r.framesToPause > 0);
        Frames(r.framesToPause);
        ASSERT_TRUE(Paused());
        EXPECT_EQ(aimEnds, ends + 1);
        EXPECT_EQ(cancelledAims, cancels + 1) << "the aim ended as a cancel";
        if (r.focusLoss) {
            Keyboard::GainFocus();
            Frames(120);
            EXPECT_TRUE(Paused()) << "the focus coming back does not resume";
        }
        // The finger lifting while paused reaches nobody.
        Pointer::Release();
        Frames(5);
        Tap(Key::Escape);
        EXPECT_FALSE(engine.Paused());
        Frames(30);
        EXPECT_EQ(dashes, 0) << "no dash came of the drag";
        EXPECT_FALSE(PlayerMoving());
        EXPECT_EQ(aimEnds, ends + 1);
    }
}

// While paused, 600 frames pass and nothing of the world moves: at the level's start (the ease
// into slow motion under way), in the middle of a dash (the body moving, the camera's tween
// running) and with a gunner's bullet in flight. Afterwards the world goes on.
TEST_F(GamePauseFlow, WhilePausedSixHundredFramesPassAndNothingOfTheWorldMoves) {
    StepCounter& steps = engine.CreateEntity("Steps", &engine.PersistentScene()).AddComponent<StepCounter>();
    ASSERT_TRUE(Until([&] { return ShownName() == "MainMenuScreen" && SceneLoaded("MainMenu"); }, 60));
    Click("Start");
    const int started = log.Count(EventKeys::GameLevelStarted);
    ASSERT_TRUE(Until([&] { return log.Count(EventKeys::GameLevelStarted) > started; }));

    auto frozenFor600 = [&](const char* what, bool tap = true) {
        SCOPED_TRACE(what);
        if (tap) Tap(Key::Escape);
        ASSERT_TRUE(Paused());
        const std::vector<uint64_t> before = World(steps);
        for (int f = 0; f < 600; ++f) {
            Frames(1);
            ASSERT_EQ(World(steps), before) << "paused frame " << f;
        }
        Tap(Key::Escape);
        Frames(1);
        EXPECT_NE(World(steps), before) << "the world runs again";
    };

    Frames(1);
    ASSERT_TRUE(TimeScaleEase::Instance()->Running()) << "the ease into slow motion";
    frozenFor600("the ease into slow motion under way");
    EXPECT_TRUE(TimeScaleEase::Instance()->Running()) << "the ease goes on from where it stood";

    Frames(30);
    const Vec2 middle(Screen::Width() * 0.5f, Screen::Height() * 0.5f);
    Pointer::Press(middle);
    Frames(1);
    Pointer::Move(middle + Vec2(0, -150));
    Frames(3);
    // Escape in the frame of the release: the dash has begun and the camera eases back from the
    // aim's wider view.
    Pointer::Release();
    Keyboard::Press(Key::Escape);
    Keyboard::Release(Key::Escape);
    Frames(1);
    ASSERT_TRUE(PlayerMoving());
    ASSERT_GT(Tween::ActiveCount(), 0) << "the camera's tween";
    frozenFor600("the camera's tween running", false);
    Frames(3);
    ASSERT_TRUE(PlayerMoving());
    ASSERT_GT(glm::length(ThePlayer().GetMovementController()->BodyVelocity()), 1.0f);
    frozenFor600("in the middle of a dash");
    Until([&] { return !PlayerMoving(); }, 600);

    // Into a gunner's sight, until it has fired.
    const IEnemy* watcher = nullptr;
    float best = -2;
    const Vec3 p = ThePlayer().GetTransform().Position();
    for (const auto& e : CurrentLevel()->Enemies()) {
        const float facing = glm::dot(e->Transform().Forward(), glm::normalize(p - e->Transform().Position()));
        if (facing > best) best = facing, watcher = e.Get();
    }
    ASSERT_NE(watcher, nullptr);
    DashTowards(watcher->Transform().Position() + 7.0f * watcher->Transform().Forward(), 0);
    ASSERT_TRUE(Until([&] { return !BulletsInFlight().empty(); }, 60 * 30)) << "the gunner never fired";
    ASSERT_TRUE(ThePlayer().GetHealthComponent()->IsAlive());
    frozenFor600("a bullet in flight");
}

// The game with its sound, on the loopback device, heard through a meter that keeps no samples.
class GamePauseHeard : public GamePauseFlow {
protected:
    GamePauseHeard() : audio(AudioSystem::Install(engine, AudioSystem::Output::Loopback)) { audio.AddTap(meter); }
    ~GamePauseHeard() override { audio.RemoveTap(meter); }
    AudioSystem& audio;
    test::LevelMeter meter;
};

// Paused frames, with the player pressing about on the pause screen and the keys coming and
// going, touch the heap not once once warm, the sound's mix of them included.
TEST_F(GamePauseHeard, PausedFramesAllocateNothing) {
    ASSERT_TRUE(audio.IsOpen()) << audio.Problem();
    StartFromMenu();
    Tap(Key::Escape);
    ASSERT_TRUE(Paused());
    const Vec2 backdrop(Screen::Width() * 0.5f, Screen::Height() * 0.1f);
    auto press = [&](int frames) {
        for (int f = 0; f < frames; ++f) {
            if (f % 20 == 0) Pointer::Press(backdrop);
            if (f % 20 == 5) Pointer::Move(backdrop + Vec2(40, 10));
            if (f % 20 == 10) Pointer::Release();
            if (f % 30 == 0) Keyboard::LoseFocus(), Keyboard::GainFocus(); // never resumes
            // Space and Enter now press Resume: their traffic here is ups without downs (dropped).
            if (f % 50 == 0) Keyboard::Release(Key::Space), Keyboard::Release(Key::Enter);
            Frames(1);
        }
    };
    press(60);
    const uint64_t before = test::AllocationCount();
    const uint64_t rendered = audio.FramesRendered();
    press(600);
    EXPECT_EQ(test::AllocationCount() - before, 0u);
    EXPECT_TRUE(Paused());
    EXPECT_EQ(audio.FramesRendered() - rendered, 600u * AudioSystem::SampleRate / 60) << "the paused frames were mixed";
}

// Under the pause screen the music plays on, ducked; the world's sounds hold; a press of the
// pause screen's Resume is heard in the frame it lands in, and the music comes back after it.
TEST_F(GamePauseHeard, UnderThePauseTheMusicIsDuckedAndResumeIsHeardWhenPressed) {
    ASSERT_TRUE(audio.IsOpen()) << audio.Problem();
    ASSERT_TRUE(audio.MusicPlaying());
    StartFromMenu();
    Frames(120);
    meter.Reset();
    Frames(120);
    const double playing = meter.Rms();
    Tap(Key::Escape);
    ASSERT_TRUE(Paused());
    Frames(60);
    EXPECT_TRUE(audio.WorldHeld());
    EXPECT_EQ(audio.PauseDuck(), 1.0f);
    meter.Reset();
    Frames(120);
    const double ducked = meter.Rms();
    const float duckedPeak = meter.peak;
    EXPECT_GT(ducked, 0.0) << "the music plays on";
    EXPECT_LT(ducked, playing * 0.4) << "ducked under the pause screen";
    Transform* resume = PauseShown()->GetTransform().Find("Resume");
    ASSERT_NE(resume, nullptr);
    Pointer::Press(resume->GetEntity().GetComponent<UiRect>()->ScreenRect().Center());
    Frames(1);
    Pointer::Release();
    meter.Reset();
    Frames(1); // the click, and with it the press's sound, mixed in this paused frame
    EXPECT_TRUE(Time::Paused());
    EXPECT_GT(meter.peak, duckedPeak * 1.5f) << "the press is heard when it lands, not at the next world frame";
    Frames(60);
    EXPECT_FALSE(engine.Paused());
    EXPECT_FALSE(audio.WorldHeld());
    EXPECT_EQ(audio.PauseDuck(), 0.0f) << "the music is back";
}

// "Main menu" leaves the level without a result: no level end, no result screen, the count as
// it was, time at its normal speed; "Start" then plays again. "Restart level" is the HUD's restart.
TEST_F(GamePauseFlow, MainMenuLeavesTheLevelWithoutAResultAndRestartReloadsIt) {
    StartFromMenu();
    int ends = 0;
    Subscription ended = LevelManager::Instance()->OnLevelEnd.Listen([&](bool) { ++ends; });
    const int created = log.Count(EventKeys::GameLevelCreated);

    Tap(Key::Escape);
    ASSERT_TRUE(Paused());
    ClickOn(*PauseShown(), "Restart");
    EXPECT_FALSE(engine.Paused());
    EXPECT_EQ(log.Count(EventKeys::RestartGame), 1);
    WaitForBattle();
    EXPECT_EQ(log.Count(EventKeys::GameLevelCreated), created + 1);
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), 0);

    PressPauseButton();
    ASSERT_TRUE(Paused());
    ClickOn(*PauseShown(), "MainMenu");
    EXPECT_FALSE(engine.Paused());
    ASSERT_TRUE(Until([&] { return ShownName() == "MainMenuScreen" && SceneLoaded("MainMenu") && !SceneLoaded("Level"); }, 120));
    EXPECT_EQ(PauseShown(), nullptr);
    EXPECT_EQ(Time::TimeScale(), 1.0f) << "the menu runs at normal speed";
    EXPECT_EQ(Tween::TimeScale(), 1.0f);
    Frames(120);
    EXPECT_EQ(ShownName(), "MainMenuScreen") << "no result screen comes after";
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), 0);
    EXPECT_FALSE(LevelManager::Instance()->InPlay());
    Tap(Key::Escape);
    EXPECT_FALSE(engine.Paused()) << "nothing to pause on the menu";

    Click("Start");
    WaitForBattle();
    EXPECT_EQ(log.Count(EventKeys::StartGame), 2);
    EXPECT_EQ(ends, 0);
}

// "Settings" is the settings screen's (shown as screens are, in place of the current one): the
// pause screen steps aside while it is in front, the game stays paused, the keys do not resume
// behind it, and the pause screen is back when the game screen is.
TEST_F(GamePauseFlow, ThePauseScreenStepsAsideForTheSettingsAndComesBack) {
    StartFromMenu();
    // Stands in for the settings screen: another screen in front, and the game screen again on
    // "Settings/Back".
    struct Settings final : IEventHandler {
        void OnEvent(std::string_view key, std::span<const std::any>) override {
            ScreensManager* screens = ScreensManager::Instance();
            if (key == EventKeys::MenuSettings) screens->ShowScreen<LoadingScreen>();
            else screens->ShowScreen<GameScreen>();
        }
    } settings;
    Subscription open = EventsManager::Instance().Listen(EventKeys::MenuSettings, settings);
    Subscription back = EventsManager::Instance().Listen(EventKeys::SettingsBack, settings);

    Tap(Key::Escape);
    ASSERT_TRUE(Paused());
    const double gameTime = Time::GameTime();
    ClickOn(*PauseShown(), "Settings");
    Frames(1);
    EXPECT_EQ(ShownName(), "LoadingScreen");
    EXPECT_EQ(PauseShown(), nullptr);
    EXPECT_TRUE(engine.Paused());
    Tap(Key::Escape);
    EXPECT_TRUE(engine.Paused()) << "Escape does not resume the game behind the settings";
    EventsManager::Instance().Send(EventKeys::SettingsBack);
    Frames(1);
    EXPECT_EQ(ShownName(), "GameScreen");
    EXPECT_NE(PauseShown(), nullptr);
    EXPECT_TRUE(engine.Paused());
    EXPECT_EQ(Time::GameTime(), gameTime);
    Tap(Key::Escape);
    EXPECT_FALSE(engine.Paused());
}

} // namespace
} // namespace sb::flowtest
