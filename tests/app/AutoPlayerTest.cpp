#include "flow/GameFlowFixture.h"

#include "app/bot/AutoPlayer.h"
#include "app/bot/DashModel.h"
#include "app/bot/LevelReport.h"
#include "core/LayerNames.h"

#include <regex>
#include <sstream>

namespace sb::flowtest {

namespace {

class BotFlow : public GameFlow {
protected:
    // Counts the drag surface's drags, and whether each began with the player standing.
    struct Drags final : IEventHandler {
        const BotFlow* flow = nullptr;
        int starts = 0, ends = 0, startedWhileMoving = 0;
        void OnEvent(std::string_view key, std::span<const std::any>) override {
            if (key == EventKeys::GameDraggingStart) {
                ++starts;
                if (flow->PlayerMoving()) ++startedWhileMoving;
            } else {
                ++ends;
            }
        }
    };
};

TEST_F(BotFlow, TheBotWinsTheFirstLevelThroughThePointerAndGoesOnToTheNext) {
    std::ostringstream out;
    LevelReport report(out);
    AutoPlayer bot(engine);
    Drags drags;
    drags.flow = this;
    auto& bus = EventsManager::Instance();
    bus.Subscribe(EventKeys::GameDraggingStart, drags);
    bus.Subscribe(EventKeys::GameDraggingEnd, drags);
    for (int f = 0; f < 60 * 60 && log.Count(EventKeys::GameLevelStarted) < 2; ++f) {
        report.Step();
        bot.Step();
        engine.Step(1.0 / 60);
    }
    bus.Unsubscribe(EventKeys::GameDraggingStart, drags);
    bus.Unsubscribe(EventKeys::GameDraggingEnd, drags);

    EXPECT_EQ(log.Count(EventKeys::StartGame), 1) << "the menu's button, pressed once";
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), 1) << "the first level is won";
    EXPECT_EQ(log.Count(EventKeys::ResultScreenNext), 1) << "the result screen's button, pressed once";
    EXPECT_EQ(log.Count(EventKeys::GameLevelStarted), 2) << "and the next level started";
    // Every dash came from a drag on the drag surface, begun while the player stood.
    EXPECT_GE(bot.DashCount(), 2);
    EXPECT_EQ(drags.starts, bot.DashCount());
    EXPECT_EQ(drags.ends, bot.DashCount());
    EXPECT_EQ(drags.startedWhileMoving, 0);
    EXPECT_TRUE(std::regex_match(out.str(), std::regex("level 0 won [0-9]+\\.[0-9] s\n"))) << out.str();
    EXPECT_EQ(report.Won(), 1);
    EXPECT_EQ(report.Lost(), 0);
}

// The bot picks its dashes from where it expects them to end; if the dash's tuning or its
// rebound changes, the bot aims wrong. Pulls made through the pointer in the first level, away
// from the gunners' sight, one after the other from where the last one ended.
TEST_F(BotFlow, TheDashModelForeseesWhereAPulledDashEnds) {
    StartFromMenu();
    const DashModel model = DashModel::From(*ThePlayer().GetMovementController(), engine.GetProject().physicsStep);
    const uint32_t walls = 1u << engine.GetProject().NameToLayer(LayerNames::ObstacleLayerName);
    struct Row {
        Vec2 direction;
        float strength;
        float tolerance; // metres; a rebound lands a frame early or late on the wall
        const char* what;
    };
    const Row rows[] = {
        {{1, 0}, 1.0f, 0.5f, "full strength into the east wall: rebounds"},
        {{-1, 0}, 0.5f, 0.1f, "half strength on open ground"},
        {{-0.6f, -0.8f}, 0.9f, 0.5f, "slanting into the south wall"},
        {{0, 1}, 0.25f, 0.1f, "a short hop"},
        {{0.8f, 0.6f}, 0.1f, 0.1f, "a pull below the least strength still hops"},
    };
    std::vector<DashModel::Sample> samples;
    for (const Row& r : rows) {
        const Vec3 p = ThePlayer().GetTransform().Position();
        const float y = p.y + 0.95f;
        auto cast = [&](Vec2 o, Vec2 d) -> std::optional<DashModel::WallHit> {
            auto hits = Physics::RaycastAll(Vec3(o.x, y, o.y), Vec3(d.x, 0, d.y), 40, walls, TriggerInteraction::Ignore);
            if (hits.empty()) return std::nullopt;
            return DashModel::WallHit{hits.front().distance, hits.front().normal};
        };
        model.Simulate(Vec2(p.x, p.z), glm::normalize(r.direction), r.strength, cast, samples);
        const Vec2 expected = samples.back().position;

        const Vec2 pull = glm::normalize(r.direction) * (r.strength * 300.0f);
        const Vec2 centre(Screen::Width() * 0.5f, Screen::Height() * 0.42f);
        Pointer::Press(centre + pull * 0.5f);
        Frames(1);
        Pointer::Move(centre - pull * 0.5f);
        Frames(2);
        Pointer::Release();
        Frames(2);
        ASSERT_TRUE(Until([&] { return !PlayerMoving(); }, 600)) << r.what;
        Frames(15);
        ASSERT_TRUE(ThePlayer().GetHealthComponent()->IsAlive()) << r.what;
        const Vec3 q = ThePlayer().GetTransform().Position();
        EXPECT_LT(glm::length(Vec2(q.x, q.z) - expected), r.tolerance)
            << r.what << ": ended at (" << q.x << ", " << q.z << "), foreseen (" << expected.x << ", " << expected.y << ")";
    }
}

} // namespace

} // namespace sb::flowtest
