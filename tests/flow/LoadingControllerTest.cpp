/*
 * Runs the loading controller in a real engine on the test project's scenes and checks when scenes
 * appear, become active, call back and go away. Time moves only when a test steps the engine, so
 * every wait is a number of frames multiplied by the time scale. LoadLevel and LoadMenu take
 * effect as frames are stepped, while Load shows its scene at once. The tests read progress from
 * the scene table: no entry under a build index means the load has not begun, and an entry that is
 * not loaded is still waiting to activate.
 */
#include "flow/LoadingController.h"

#include "platform/Engine.h"
#include "platform/LoadError.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sb {
namespace {

// Every Step in this file advances by this much, so changing it shifts all the frame counts below.
constexpr double Frame = 1.0 / 60.0;
// Build indices in tests/data/flow/project.json.
constexpr int PersistentIndex = 0;
constexpr int MenuIndex = 1;
constexpr int LoadingIndex = 2;
constexpr int LevelIndex = 3;

class LoadingControllerTest : public ::testing::Test {
protected:
    Engine engine{Engine::Options{STILLBLADE_TEST_DATA "/flow", nullptr}};

    // Uses EXPECT because gtest's ASSERT macros return without a value and cannot stand in a
    // function that returns one.
    LoadingController& Controller() {
        LoadingController* lc = LoadingController::Instance();
        EXPECT_NE(lc, nullptr);
        return *lc;
    }
    Scene* SceneAt(int buildIndex) { return engine.Scenes().GetSceneByBuildIndex(buildIndex); }
    // False both when the scene has no entry and when its entry still waits to activate; tests
    // that must tell the two apart ask SceneAt.
    bool Loaded(int buildIndex) {
        Scene* s = SceneAt(buildIndex);
        return s && s->IsLoaded();
    }
};

TEST_F(LoadingControllerTest, SceneDataMapsEachTypeToItsBuildIndex) {
    const ScenesDataSO& data = *Controller().scenesData;
    // The last two rows cast bare numbers to the enum and expect -1 instead of one of the indices
    // above.
    const struct {
        SceneTypes type;
        int index;
    } cases[] = {
        {SceneTypes::Menu, MenuIndex},
        {SceneTypes::Level, LevelIndex},
        {SceneTypes::LoadingLevel, LoadingIndex},
        {static_cast<SceneTypes>(3), -1},
        {static_cast<SceneTypes>(-1), -1},
    };
    for (const auto& c : cases) EXPECT_EQ(data.GetSceneBuildIndex(c.type), c.index) << static_cast<int>(c.type);
}

TEST_F(LoadingControllerTest, SceneDataWithoutAnIndexIsAnAuthoringErrorNamingTheField) {
    // Caught by hand because the message matters too: it has to name the missing field. FAIL
    // covers the case where nothing is thrown.
    try {
        engine.GetAssets().Data("data/ScenesDataWithoutLevel");
        FAIL() << "expected a LoadError";
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("levelBuildIndex"), std::string::npos) << e.what();
    }
}

// The minimum load time runs on scaled time and the frame that starts the load counts.
TEST(LoadingControllerTiming, ActivationWaitsForTheMinimumLoadTimeOfScaledTime) {
    // Each frame adds 1/60 s times the scale towards the 0.1 s minimum: at 0.2 that is 1/300 s,
    // hence 30 frames.
    const struct {
        float timeScale;
        int framesUntilActive; // counted from the frame in which the load began, that one included
    } cases[] = {
        {1.0f, 6},  // 6 x 1/60 s = 0.1 s
        {0.5f, 12},
        {0.2f, 30}, // 0.5 s of real time
    };
    for (const auto& c : cases) {
        Engine run(Engine::Options{STILLBLADE_TEST_DATA "/flow", nullptr});
        Time::SetTimeScale(c.timeScale);
        // Holds the frame number of each call, so one list shows both how often the callback ran
        // and when.
        std::vector<uint64_t> calls;
        LoadingController::Instance()->LoadLevel(0, [&](Scene&) { calls.push_back(Time::FrameCount()); });
        EXPECT_EQ(run.Scenes().GetSceneByBuildIndex(LevelIndex), nullptr) << "the load begins in a later frame";

        run.Step(Frame);
        const uint64_t firstFrame = Time::FrameCount();
        // The clock is read after the step, so one frame is taken off to get the moment the
        // loading frame began.
        const double firstRealTime = Time::RealTimeSinceStartup() - Frame;
        ASSERT_NE(run.Scenes().GetSceneByBuildIndex(LevelIndex), nullptr) << c.timeScale;
        int frames = 1;
        // The limit turns a scene that never activates into a failed count below instead of an
        // endless loop.
        while (!run.Scenes().GetSceneByBuildIndex(LevelIndex)->IsLoaded() && frames < 1000) {
            run.Step(Frame);
            ++frames;
        }
        EXPECT_EQ(frames, c.framesUntilActive) << "time scale " << c.timeScale;
        EXPECT_NEAR(Time::RealTimeSinceStartup() - firstRealTime, c.framesUntilActive * Frame, 1e-6);
        EXPECT_TRUE(calls.empty()) << "the callback comes once the engine reports the load complete";
        run.Step(Frame);
        ASSERT_EQ(calls.size(), 1u);
        // The callback comes one frame after activation: at scale 1 a load begun in frame n is
        // active after frame n + 5 and calls back in n + 6.
        EXPECT_EQ(calls[0], firstFrame + static_cast<uint64_t>(c.framesUntilActive));
        for (int i = 0; i < 10; ++i) run.Step(Frame);
        EXPECT_EQ(calls.size(), 1u);
    }
}

TEST_F(LoadingControllerTest, AFrozenTimeScaleHoldsTheSceneUntilTimeRunsAgain) {
    Time::SetTimeScale(0);
    Controller().LoadLevel(0, nullptr);
    for (int i = 0; i < 120; ++i) engine.Step(Frame);
    EXPECT_FALSE(Loaded(LevelIndex));
    Time::SetTimeScale(1);
    // Six frames are the whole 0.1 s minimum, so this also holds when the 120 frozen frames have
    // added nothing.
    for (int i = 0; i < 6; ++i) engine.Step(Frame);
    EXPECT_TRUE(Loaded(LevelIndex));
}

TEST_F(LoadingControllerTest, TheDelayRunsOnScaledTimeBeforeTheLoadBegins) {
    Time::SetTimeScale(0.5f);
    Controller().LoadMenu(0.5f, nullptr); // 1 s of real time
    // At half speed the 0.5 s delay lasts 60 frames; checking after 55 and again after 65 leaves
    // five frames of slack on each side.
    for (int i = 0; i < 55; ++i) engine.Step(Frame);
    EXPECT_EQ(SceneAt(MenuIndex), nullptr);
    for (int i = 0; i < 10; ++i) engine.Step(Frame);
    // Asks only for an entry, since about five frames into the load the minimum time, 12 frames at
    // this scale, has not passed.
    EXPECT_NE(SceneAt(MenuIndex), nullptr);
}

TEST_F(LoadingControllerTest, LoadMenuWithoutCallbackLoadsTheMenuScene) {
    Controller().LoadMenu(0, nullptr);
    for (int i = 0; i < 10; ++i) engine.Step(Frame);
    ASSERT_TRUE(Loaded(MenuIndex));
    EXPECT_EQ(SceneAt(MenuIndex)->Name(), "MainMenu");
    EXPECT_NE(engine.FindEntity("MainMenuRoot"), nullptr);
}

TEST_F(LoadingControllerTest, LevelCallbackGetsTheNewLevelSceneWhileOtherScenesAreLoaded) {
    // With two other scenes loaded first, the callback cannot get the right one just by taking the
    // only or the first scene.
    engine.Scenes().LoadScene(PersistentIndex);
    Controller().Load(SceneTypes::LoadingLevel);
    ASSERT_TRUE(Loaded(LoadingIndex)) << "the loading scene comes at once";

    std::vector<std::string> received;
    Controller().LoadLevel(0, [&](Scene& s) {
        received.push_back(s.Name());
        EXPECT_TRUE(s.IsLoaded());
        EXPECT_EQ(s.BuildIndex(), LevelIndex);
    });
    for (int i = 0; i < 10; ++i) engine.Step(Frame);
    EXPECT_EQ(received, std::vector<std::string>{"Level"});
}

// Loads may overlap; a later one already stands in the scene table when an earlier one completes.
TEST_F(LoadingControllerTest, OverlappingLoadsEachReceiveTheirOwnScene) {
    std::vector<std::string> received;
    Controller().LoadLevel(0, [&](Scene& s) { received.push_back(s.Name()); });
    // This step puts the level's load under way before the menu is requested, so both wait at the
    // same time and the level finishes first.
    engine.Step(Frame);
    Controller().LoadMenu(0, [&](Scene& s) { received.push_back(s.Name()); });
    for (int i = 0; i < 10; ++i) engine.Step(Frame);
    EXPECT_EQ(received, (std::vector<std::string>{"Level", "MainMenu"}));
}

TEST_F(LoadingControllerTest, UnloadSceneRemovesTheSceneAtTheEndOfTheFrame) {
    Controller().Load(SceneTypes::LoadingLevel);
    Controller().UnloadScene(SceneTypes::LoadingLevel);
    EXPECT_TRUE(Loaded(LoadingIndex));
    engine.Step(Frame);
    EXPECT_EQ(SceneAt(LoadingIndex), nullptr);
    Controller().UnloadScene(SceneTypes::Menu); // nothing loaded under that index: nothing happens
    engine.Step(Frame);
}

TEST(LoadingControllerWithoutData, SaysWhatIsMissingAndLoadsNothing) {
    Engine engine(Engine::Options{STILLBLADE_TEST_DATA "/flow", nullptr});
    // An entity named after the manager is what Instance() picks up; this one lacks its data.
    engine.CreateEntity("LoadingController").AddComponent<LoadingController>();
    LoadingController* lc = LoadingController::Instance();
    ASSERT_NE(lc, nullptr);
    ASSERT_EQ(lc->scenesData.Get(), nullptr);

    // Created after the setup, so the count below covers just the three calls that follow, one
    // error for each.
    LogCapture log;
    bool called = false;
    lc->LoadLevel(0, [&](Scene&) { called = true; });
    lc->Load(SceneTypes::LoadingLevel);
    lc->UnloadScene(SceneTypes::Menu);
    for (int i = 0; i < 10; ++i) engine.Step(Frame);

    EXPECT_FALSE(called);
    for (int index : {MenuIndex, LoadingIndex, LevelIndex}) EXPECT_EQ(engine.Scenes().GetSceneByBuildIndex(index), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 3);
    EXPECT_TRUE(log.Contains(LogLevel::Error, "'scenesData' is not set"));
}

} // namespace
} // namespace sb
