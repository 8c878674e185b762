/*
 * Runs the practice arena scene twice, once left alone and once with the started event sent by the
 * test, and counts the level events through a logging handler. Both passes must end with one start
 * and slowed time, but the created event appears just when the arena does the starting itself.
 */
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "periphery/PracticeArenaStarter.h"
#include "platform/Engine.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

namespace sb {
namespace {

struct StartLog final : IEventHandler {
    int created = 0, started = 0;
    void OnEvent(std::string_view key, std::span<const std::any>) override {
        // The comparison adds 1 on a match and 0 otherwise, so one handler can serve both keys.
        created += key == EventKeys::GameLevelCreated;
        started += key == EventKeys::GameLevelStarted;
    }
};

TEST(PracticeArenaStarter, StartsTheArenaOnceThePlayerHasLandedAndStandsDownIfStartedElsewhere) {
    for (bool startedElsewhere : {false, true}) {
        Engine engine(Engine::Options{STILLBLADE_ASSETS_DIR, nullptr});
        StartLog log;
        EventsManager::Instance().Subscribe(EventKeys::GameLevelCreated, log);
        EventsManager::Instance().Subscribe(EventKeys::GameLevelStarted, log);
        engine.Scenes().LoadScene(4);
        // Sent after loading but before the first frame, so this event is itself the one start
        // counted in that pass.
        if (startedElsewhere) EventsManager::Instance().Send(EventKeys::GameLevelStarted);
        // 120 frames of 1/60 s give the landing and the easing two seconds of real time.
        for (int f = 0; f < 120; ++f) engine.Step(1.0 / 60);
        EXPECT_EQ(log.started, 1) << (startedElsewhere ? "started by someone else" : "started by the arena");
        EXPECT_EQ(log.created, startedElsewhere ? 0 : 1);
        EXPECT_NEAR(Time::TimeScale(), 0.1f, 1e-3) << "the start eases time into slow motion";
        // The log dies with this pass, while the manager is reached through a shared instance, so
        // both subscriptions end here.
        EventsManager::Instance().Unsubscribe(EventKeys::GameLevelCreated, log);
        EventsManager::Instance().Unsubscribe(EventKeys::GameLevelStarted, log);
    }
}

} // namespace
} // namespace sb
