/*
 * Checks how game time slows and recovers in the course of a level: it eases to a near standstill
 * while the player aims, jumps back when a pull is released, and eases to a slow finish when the
 * level ends. The fixture activates one controller with the game's own settings, triggers it
 * through the event bus, the static aiming event and the level manager, and steps the engine in
 * fixed ticks so that each point of an ease can be computed. The scale lives in process-wide Time
 * and Tween values, which the tests read directly. The last test loads broken settings and expects
 * each bad field to be refused.
 */
#include "presentation/TimeController.h"

#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "flow/LevelManager.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Time.h"
#include "platform/input/Pointer.h"
#include "platform/tween/Tween.h"
#include "player/InputController.h"
#include "presentation/TimeSettings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace sb {
namespace {

// The game's own TimeSettings (frozen 0.1, switch 0.2 s, end of level 0.4 s to 0.2 or 0.3) and
// project (physics step 0.02 s, maximum frame time 1/3 s), on the headless clock in 0.05 s frames.
class TimeControllerTest : public ::testing::Test {
public: // the course table's steps act on the fixture
    // Real seconds per frame. The 0.2 s switch takes 4 ticks and the 0.4 s end of a level takes 8,
    // so both halve into whole ticks.
    static constexpr double Tick = 0.05;
    static constexpr float ProjectStep = 0.02f;
    static constexpr float ProjectMaxFrame = 0.33333334f;

    void SetUp() override {
        Entity& level = engine.CreateEntity("Level");
        // The settings are assigned before activation, so the controller never runs without them.
        level.SetActive(false);
        controller = &level.AddComponent<TimeController>();
        controller->timeSettings = &engine.GetAssets().Data<TimeSettings>("data/TimeSettings");
        level.SetActive(true);
    }

    void Ticks(int n) {
        for (int i = 0; i < n; ++i) engine.Step(Tick);
    }
    static void Send(const char* key) { EventsManager::Instance().Send(key); }
    // The event is static, so a pull can be released without any input controller in the scene.
    static void ReleaseAim(float magnitude, Vec3 direction) {
        InputController::AimingEndEvent.Raise(AimingData(magnitude, direction));
    }
    static void EndLevel(bool isWin) { LevelManager::Instance()->OnLevelEnd.Raise(isWin); }

    // The physics step and the frame cap follow the scale, whatever way it got there.
    static void ExpectScale(float scale) {
        EXPECT_NEAR(Time::TimeScale(), scale, 1e-5f);
        EXPECT_NEAR(Time::PhysicsStep(), ProjectStep * scale, 1e-6f * scale);
        EXPECT_NEAR(Time::MaxFrameTime(), ProjectMaxFrame * scale, 1e-5f * scale);
    }

    Engine engine{Engine::Options{STILLBLADE_ASSETS_DIR, nullptr}};
    TimeController* controller = nullptr;
};

TEST_F(TimeControllerTest, FollowsTheCourseOfALevel) {
    // The previous level ended in its death slow motion; the process-wide values are still there.
    Time::SetTimeScale(0.2f);
    // Step and cap are scaled down along with the time scale, to 0.004 s and 1/15 s, as a real
    // slow motion leaves them. The first row then has to bring all three back to full size.
    Time::SetPhysicsStep(ProjectStep * 0.2f);
    Time::SetMaxFrameTime(ProjectMaxFrame * 0.2f);

    struct Step {
        const char* what;
        std::function<void(TimeControllerTest&)> act;
        float atOnce;   // right after the trigger, before any frame
        float halfway;  // after half the switch duration
        float settled;  // after the whole switch duration
        // Length of the change in ticks; rows where nothing changes use 4 as well, to show that
        // the scale holds.
        int switchTicks;
    };
    const float frozen = 0.1f;
    // The order of the rows matters, since each starts from the scale the previous one settled at.
    // Halfway values are plain means: 0.55 between 1 and 0.1, 0.6 between 1 and 0.2, 0.25 between
    // 0.2 and 0.3. Once the main task is complete, landing, stopping, releasing and even a new
    // level no longer move the scale; only the end of the level does.
    const Step course[] = {
        {"level created", [](auto&) { Send(EventKeys::GameLevelCreated); }, 1, 1, 1, 4},
        {"player landed", [](auto&) { Send(EventKeys::GameLevelStarted); }, 1, 0.55f, frozen, 4},
        {"pull released", [](auto&) { ReleaseAim(0.8f, {0, 0, 1}); }, 1, 1, 1, 4},
        {"dash stopped", [](auto&) { Send(EventKeys::GameMovingEnd); }, 1, 0.55f, frozen, 4},
        {"pull released again", [](auto&) { ReleaseAim(0.3f, {1, 0, 0}); }, 1, 1, 1, 4},
        {"dash stopped again", [](auto&) { Send(EventKeys::GameMovingEnd); }, 1, 0.55f, frozen, 4},
        {"last enemy died", [](auto& t) { t.controller->CompleteMainTask(); }, frozen, 0.55f, 1, 4},
        {"dash stopped after the kill", [](auto&) { Send(EventKeys::GameMovingEnd); }, 1, 1, 1, 4},
        {"level started after the kill", [](auto&) { Send(EventKeys::GameLevelStarted); }, 1, 1, 1, 4},
        {"level lost", [](auto&) { EndLevel(false); }, 1, 0.6f, 0.2f, 8},
        {"level created after the kill", [](auto&) { Send(EventKeys::GameLevelCreated); }, 0.2f, 0.2f, 0.2f, 4},
        {"pull released after the kill", [](auto&) { ReleaseAim(1, {0, 0, -1}); }, 0.2f, 0.2f, 0.2f, 4},
        {"level won after all", [](auto&) { EndLevel(true); }, 0.2f, 0.25f, 0.3f, 8},
    };
    for (const Step& s : course) {
        SCOPED_TRACE(s.what);
        s.act(*this);
        ExpectScale(s.atOnce);
        Ticks(s.switchTicks / 2);
        ExpectScale(s.halfway);
        // Takes the remainder rather than half again, so an odd number of ticks would still add up
        // to the whole duration.
        Ticks(s.switchTicks - s.switchTicks / 2);
        ExpectScale(s.settled);
        Ticks(4); // nothing moves once a change has landed
        ExpectScale(s.settled);
    }
    EXPECT_TRUE(controller->IsMainTaskCompleted());
}

TEST_F(TimeControllerTest, EasesLinearlyInRealTimeAndLetsTweensKeepRealSpeed) {
    Send(EventKeys::GameLevelStarted);
    // The ease covers 0.9 in four ticks, so each tick lowers the scale by 0.225. Tweens get the
    // reciprocal, which cancels the slowdown and keeps them at real speed.
    for (float expected : {0.775f, 0.55f, 0.325f, 0.1f}) {
        Ticks(1);
        EXPECT_FLOAT_EQ(Time::TimeScale(), expected);
        EXPECT_FLOAT_EQ(Tween::TimeScale(), 1 / expected);
    }
    EXPECT_FLOAT_EQ(Tween::TimeScale(), 10);
    EXPECT_NEAR(Time::PhysicsStep(), 0.002f, 1e-8f);
}

TEST_F(TimeControllerTest, PhysicsKeepsItsStepsPerRealSecondInSlowMotion) {
    // Counts physics steps, which should stay the same per real second because the step shrinks by
    // the same factor as game time.
    struct StepCounter : Component {
        int steps = 0;
        void OnPhysicsStep() override { ++steps; }
    };
    auto& counter = engine.CreateEntity("Counter").AddComponent<StepCounter>();
    // Twenty ticks make one real second, which at a step of 0.02 s is about 50 physics steps.
    Ticks(20);
    // Reads the count and clears it in one go.
    const int atNormalSpeed = std::exchange(counter.steps, 0);
    Send(EventKeys::GameLevelStarted);
    Ticks(8); // the ease, then game time left over from the long steps is used up
    counter.steps = 0;
    // One real second is now 0.1 s of game time, and at a step of 0.002 s that is again about 50.
    Ticks(20);
    EXPECT_NEAR(atNormalSpeed, 50, 1);
    EXPECT_NEAR(counter.steps, atNormalSpeed, 1);
}

TEST_F(TimeControllerTest, AFreezeDuringAFreezeLandsTheFirstAtOnce) {
    Send(EventKeys::GameLevelStarted);
    Ticks(1);
    ASSERT_FLOAT_EQ(Time::TimeScale(), 0.775f);
    // The second trigger arrives a quarter of the way through the first ease. That ease jumps to
    // its end value, and the new one runs from 0.1 to 0.1, so nothing moves in the ticks that
    // follow.
    Send(EventKeys::GameMovingEnd);
    ExpectScale(0.1f);
    EXPECT_FLOAT_EQ(Tween::TimeScale(), 10);
    Ticks(4);
    ExpectScale(0.1f);
}

TEST_F(TimeControllerTest, OnlyAReleasedPullUnfreezes) {
    struct Case {
        const char* what;
        float magnitude;
        Vec3 direction;
        float scale;
    };
    // Strength and direction must both be present for a release to count as a pull.
    const Case cases[] = {
        {"no pull", 0, Vec3(0), 0.1f},
        {"strength without direction", 0.5f, Vec3(0), 0.1f},
        {"direction without strength", 0, {0, 0, 1}, 0.1f},
        {"a pull", 0.5f, {0, 0, 1}, 1},
    };
    // Every round freezes time again first. The case that unfreezes stands last, so the others are
    // all tried on a scale that is already at 0.1.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Send(EventKeys::GameLevelStarted);
        Ticks(4);
        ReleaseAim(c.magnitude, c.direction);
        ExpectScale(c.scale);
    }
}

// The same through the input controller, as the drag surface drives it.
TEST_F(TimeControllerTest, APointerDragUnfreezesAndATapDoesNot) {
    Entity& input = engine.CreateEntity("InputController");
    input.SetActive(false);
    // The limit is set while the entity is inactive, so it is in place when the controller starts
    // to listen.
    input.AddComponent<InputController>().maxAimingMagnitude = 300;
    input.SetActive(true);
    Send(EventKeys::GameLevelStarted);
    Ticks(4);

    const Vec2 start(270, 480);
    Pointer::Press(start);
    Ticks(1);
    Send(EventKeys::GameDraggingStart);
    Ticks(1);
    // The pointer has not moved since the press, so the aim ends without strength or direction and
    // time stays frozen.
    Send(EventKeys::GameDraggingEnd); // a tap: no pull
    Pointer::Release();
    Ticks(1);
    ExpectScale(0.1f);

    Pointer::Press(start);
    Ticks(1);
    Send(EventKeys::GameDraggingStart);
    Pointer::Move(start + Vec2(0, -150));
    // Gives the input controller frames in which to see the moved pointer before the drag ends.
    Ticks(2);
    Send(EventKeys::GameDraggingEnd);
    // No tick lies between the end of the drag and this check, because a release must take effect
    // at once.
    ExpectScale(1);
    Pointer::Release();
}

TEST_F(TimeControllerTest, AnImmediateUnfreezeLeavesTheTweenScaleToTheNextEase) {
    Send(EventKeys::GameLevelStarted);
    Ticks(4);
    ReleaseAim(1, {0, 0, 1});
    Ticks(10);
    ExpectScale(1);
    // Still the reciprocal of the frozen 0.1: the jump back to normal speed changes the time scale
    // alone, and no number of frames corrects the tween scale.
    EXPECT_FLOAT_EQ(Tween::TimeScale(), 10);
    Send(EventKeys::GameMovingEnd);
    Ticks(1);
    // The first tick of the next ease writes the tween scale again, now for a time scale of 0.775.
    EXPECT_FLOAT_EQ(Tween::TimeScale(), 1 / 0.775f);
}

TEST_F(TimeControllerTest, AfterDeactivationTheEaseFinishesButTriggersAreIgnored) {
    Send(EventKeys::GameLevelStarted);
    Ticks(1);
    controller->GetEntity().SetActive(false);
    // Completes the four ticks of the ease, one of which ran before the deactivation.
    Ticks(3);
    ExpectScale(0.1f);
    ReleaseAim(1, {0, 0, 1});
    Send(EventKeys::GameLevelCreated);
    EndLevel(true);
    // Eight ticks cover even the longest ease, so a trigger that still got through would show.
    Ticks(8);
    ExpectScale(0.1f);
}

// Every change divides by the old and new scale, and an ease by its duration: the asset refuses
// anything that is not positive, naming the field.
TEST(TimeSettingsTest, NonPositiveValuesAreRefusedAtLoadWithTheFieldNamed) {
    const auto root = std::filesystem::temp_directory_path() / "stillblade-time-settings-test";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root / "data");
    // An empty object is enough of a project file for the engine to start.
    std::ofstream(root / "project.json") << "{}";
    int n = 0;
    for (const char* field : {"frozenTimeScale", "defaultTimeScale", "durationToSwitch", "durationToSwitchOnDeath",
                              "deathTimeScale", "winTimeScale"}) {
        for (const char* value : {"0", "-0.5"}) {
            SCOPED_TRACE(std::string(field) + " = " + value);
            // Twelve files in all, Bad0 to Bad11, one for each pairing of field and value.
            const std::string name = "data/Bad" + std::to_string(n++);
            // Writes, for example, {"type": "TimeSettings", "winTimeScale": 0}. Only the field
            // under test is given; the others keep their defaults.
            std::ofstream(root / (name + ".json")) << R"({"type": "TimeSettings", ")" << field << "\": " << value << "}";
            Engine engine(Engine::Options{root, nullptr});
            try {
                engine.GetAssets().Data<TimeSettings>(name);
                // Reached only when the load did not throw, which means the bad value was
                // accepted.
                ADD_FAILURE() << "loaded";
            } catch (const LoadError& e) {
                // Exactly one problem also proves that the defaults of the remaining fields pass
                // the same check.
                ASSERT_EQ(e.Problems().size(), 1u);
                EXPECT_NE(e.Problems()[0].find(std::string("/") + field + ": must be positive"), std::string::npos)
                    << e.Problems()[0];
            }
        }
    }
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace sb
