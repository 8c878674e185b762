// References a component cannot do its job without: a data file that leaves one out is refused
// at load, naming file and JSON path; a component built in code without one, or whose target went,
// says so once in the log instead of silently doing nothing.
#include "core/AllocationCounting.h"
#include "core/NeededRef.h"

#include "combat/Enemy.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/LoadError.h"
#include "platform/Log.h"
#include "platform/animation/Animator.h"
#include "actor/PlayerAnimationController.h"
#include "ui/ButtonClickListener.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

namespace sb::test {
namespace {

namespace fs = std::filesystem;

class RequiredRefsAtLoad : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("sb-required-refs-" + std::to_string(::getpid()));
        fs::remove_all(root);
        fs::create_directories(root / "templates");
        fs::copy_file(fs::path(STILLBLADE_TEST_DATA) / "platform/assets/project.json", root / "project.json");
    }
    void TearDown() override { fs::remove_all(root); }

    // Every problem of loading templates/T.json, one a line; "" when it loads.
    std::string Problems(const std::string& component) {
        std::ofstream(root / "templates/T.json")
            << R"({"name": "T", "id": "self", "components": [)" << component << "]}";
        Engine engine(Engine::Options{root, nullptr});
        try {
            engine.GetAssets().Template("templates/T");
        } catch (const LoadError& e) {
            std::string all;
            for (const std::string& p : e.Problems()) all += p + "\n";
            return all;
        }
        return "";
    }

    fs::path root;
};

TEST_F(RequiredRefsAtLoad, AFileWithoutAReferenceItsComponentNeedsNamesFileAndPath) {
    struct Row {
        const char* type;
        const char* field;
    };
    const Row rows[] = {
        {"Player", "healthComponent"},
        {"Player", "animationController"},
        {"Player", "targetingController"},
        {"Player", "movementController"},
        {"Player", "animationEventsHandler"},
        {"Player", "puppetController"},
        {"Player", "InteractiveEffect"},
        {"PlayerTargetingController", "player"},
        {"PlayerAnimationController", "animation"},
        {"InputController", "player"},
        {"ObstacleHitter", "healthComponent"},
        {"ObstacleHitter", "targetingBase"},
        {"PuppetController", "puppet"},
        {"EnemyTargetingController", "gunTemplate"},
        {"EnemyTargetingController", "gunTransform"},
        {"TrainingDummy", "puppetController"},
        {"LoadingController", "scenesData"},
        {"LineTrajectory", "baryTransform"},
        {"SpriteTrajectory", "rootTargetTransform"},
        {"SpriteTrajectory", "defaultSprite"},
        {"SpriteTrajectory", "mask"},
        {"ButtonClickListener", "_button"},
    };
    for (const Row& r : rows) {
        const std::string type = std::string(R"({"type": ")") + r.type + "\"";
        const std::string expected = "templates/T.json: /components/0/" + std::string(r.field) + ": is required";
        EXPECT_NE(Problems(type + "}").find(expected), std::string::npos) << r.type << "." << r.field;
        // Written, the field is no longer missing (its target may still be of the wrong kind).
        const std::string written = type + ", \"" + r.field + "\": \"#self\"}";
        EXPECT_EQ(Problems(written).find(expected), std::string::npos) << r.type << "." << r.field;
    }
}

// Lines of `log` at error level that contain every one of `parts`.
int ErrorLinesWith(const LogCapture& log, std::initializer_list<std::string_view> parts) {
    int n = 0;
    for (const auto& [level, line] : log.Lines()) {
        bool all = level == LogLevel::Error;
        for (std::string_view p : parts) all = all && line.find(p) != std::string::npos;
        n += all ? 1 : 0;
    }
    return n;
}

// Built in code without the reference and used again and again (re-activated, triggered, run
// for frames): one error line per component and field, naming the type, the entity and the field.
TEST(RequiredRefsInPlay, AnEmptyNeededReferenceIsOneErrorLineNamingComponentEntityAndField) {
    struct Row {
        const char* name;
        std::function<Component&(Entity&)> add; // the component, without the reference
        std::function<void(Engine&, Component&)> use;
        const char* type;
        const char* field;
    };
    const Row rows[] = {
        {"a click listener without its button, shown again",
         [](Entity& e) -> Component& { return e.AddComponent<ButtonClickListener>(); },
         [](Engine&, Component& c) {
             c.GetEntity().SetActive(false);
             c.GetEntity().SetActive(true);
         },
         "ButtonClickListener", "_button"},
        {"an animation controller without its animator, triggered",
         [](Entity& e) -> Component& { return e.AddComponent<PlayerAnimationController>(); },
         [](Engine&, Component& c) { static_cast<PlayerAnimationController&>(c).Run(); }, "PlayerAnimationController",
         "animation"},
        {"an enemy without its model, every frame",
         [](Entity& e) -> Component& { return e.AddComponent<Enemy>(); },
         [](Engine& engine, Component&) { engine.Step(); }, "Enemy", "modelTransform"},
    };
    for (const Row& r : rows) {
        Engine engine;
        LogCapture log;
        Entity& first = engine.CreateEntity("First");
        Entity& second = engine.CreateEntity("Second");
        Component& a = r.add(first);
        Component& b = r.add(second);
        for (int i = 0; i < 5; ++i) {
            r.use(engine, a);
            r.use(engine, b);
        }
        const std::string field = std::string("'") + r.field + "'";
        for (const char* entity : {"'First'", "'Second'"})
            EXPECT_EQ(ErrorLinesWith(log, {r.type, entity, field}), 1) << r.name << " on " << entity;
    }
}

// Once reported, a miss costs a look-up and nothing else: no line, no allocation.
TEST(RequiredRefsInPlay, ARepeatedMissIsSilentAndAllocatesNothing) {
    Engine engine;
    LogCapture log;
    auto& controller = engine.CreateEntity("Body").AddComponent<PlayerAnimationController>();
    EXPECT_EQ(Needed(controller.animation, controller, "animation"), nullptr);
    int misses = 0;
    const uint64_t before = AllocationCount();
    for (int i = 0; i < 100; ++i) misses += Needed(controller.animation, controller, "animation") ? 0 : 1;
    EXPECT_EQ(AllocationCount(), before);
    EXPECT_EQ(misses, 100);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
    // A set reference is handed out as is.
    Animator& animator = controller.GetEntity().AddComponent<Animator>();
    controller.animation = animator;
    EXPECT_EQ(Needed(controller.animation, controller, "animation"), &animator);
    EXPECT_EQ(log.Count(LogLevel::Error), 1);
}

} // namespace
} // namespace sb::test
