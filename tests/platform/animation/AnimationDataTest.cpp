/*
 * Checks that an animator controller loads with its names resolved to indices, and that bad clips
 * and controllers are refused with a useful message. The good case reads a fixture project. The
 * bad ones come from a table of JSON texts, each written in turn to the same file of a temporary
 * project and loaded by an engine of its own.
 */
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"
#include "platform/animation/AnimatorController.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace sb {
namespace {

TEST(AnimationData, FixtureControllerResolvesNamesToIndices) {
    Engine engine(Engine::Options{STILLBLADE_TEST_DATA "/animation", nullptr});
    auto& c = engine.GetAssets().Data<AnimatorController>("data/FighterController");
    EXPECT_EQ(c.DefaultStateIndex(), 0);
    EXPECT_EQ(c.TriggerNames(), (std::vector<std::string>{"IsAttack", "IsRunning", "IsStopped"}));
    ASSERT_EQ(c.AnyTransitions().size(), 1u);
    EXPECT_EQ(c.transitions[0].toState, c.StateIndex("Attack"));
    // ASSERT rather than EXPECT, because the next line dereferences the clip.
    ASSERT_NE(c.states[1].clip.Get(), nullptr);
    EXPECT_EQ(c.states[1].clip->events.front().name, "StrideStart"); // sorted by time at load
}

// Authoring mistakes are refused at load, naming the file and the field.
TEST(AnimationData, BadClipsAndControllersAreLoadErrorsNamingTheField) {
    // The json is the whole asset file, and expected is a piece of the message: a path to the
    // field, then the reason. Indices count from 0, so /tracks/0/keys/1/time is the second key,
    // whose 0.2 follows 0.5.
    struct Case {
        const char* json;
        const char* expected;
    };
    // The clip with a key at time 2 gives no length, so that case relies on the default length
    // being below 2.
    const Case cases[] = {
        {R"({"type": "AnimationClip", "length": 0})", "/length: must be positive"},
        {R"({"type": "AnimationClip", "tracks": [{"bone": "A", "keys": [{"time": 0.5}, {"time": 0.2}]}]})",
         "/tracks/0/keys/1/time: must not be before the previous key"},
        {R"({"type": "AnimationClip", "tracks": [{"bone": "A", "positionKeys": [{"time": 2}]}]})",
         "/tracks/0/positionKeys/0/time: must be within [0, length]"},
        {R"({"type": "AnimationClip", "tracks": [{"bone": "A"}]})", "/tracks/0: needs \"keys\" or \"positionKeys\""},
        {R"({"type": "AnimationClip", "events": [{"time": -1, "name": "Hit"}]})", "/events/0/time: must be within [0, length]"},
        {R"({"type": "AnimationClip", "events": [{"time": 0.5}]})", "/events/0/name: must name the operation"},
        {R"({"type": "AnimatorController", "states": []})", "/states: needs at least one state"},
        {R"({"type": "AnimatorController", "states": [{"name": "Idle"}, {"name": "Idle"}]})",
         "/states/1/name: 'Idle' is used by an earlier state"},
        {R"({"type": "AnimatorController", "states": [{"name": "Idle"}], "defaultState": "Sleep"})",
         "/defaultState: no state 'Sleep'"},
        {R"({"type": "AnimatorController", "states": [{"name": "Idle"}],
             "transitions": [{"from": "Any", "to": "Jump", "trigger": "IsJumping"}]})",
         "/transitions/0/to: no state 'Jump'"},
        {R"({"type": "AnimatorController", "states": [{"name": "Idle"}],
             "transitions": [{"from": "Walk", "to": "Idle", "trigger": "IsStopped"}]})",
         "/transitions/0/from: no state 'Walk'"},
        {R"({"type": "AnimatorController", "states": [{"name": "Idle"}], "transitions": [{"from": "Idle", "to": "Idle"}]})",
         "/transitions/0: needs a \"trigger\" or \"hasExitTime\""},
        {R"({"type": "AnimatorController", "states": [{"name": "Idle", "clip": "data/Nowhere"}]})",
         "/states/0/clip: no asset 'data/Nowhere'"},
    };
    // The process id keeps test processes that run at the same time out of each other's directory.
    const auto root = std::filesystem::temp_directory_path() / ("sb-animation-data-" + std::to_string(getpid()));
    std::filesystem::create_directories(root / "data");
    std::ofstream(root / "project.json") << "{}";
    for (const Case& c : cases) {
        // The temporary stream closes at the end of the statement, so the text is written out
        // before the engine reads it. Opening the file also drops the previous case's text.
        std::ofstream(root / "data/Broken.json") << c.json;
        // A new engine for each case, so an asset held from the previous case cannot answer for
        // the same name.
        Engine engine(Engine::Options{root, nullptr});
        try {
            engine.GetAssets().Data("data/Broken");
            // Reached only when the load succeeds; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << "no error for " << c.json;
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("data/Broken.json"), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace sb
