#include "flow/LoadingController.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace sb {
namespace {

const std::filesystem::path Assets = STILLBLADE_ASSETS_DIR;

std::string KeyOf(const std::filesystem::path& file) {
    auto rel = file.lexically_relative(Assets).replace_extension("");
    return rel.generic_string();
}

// Every file the game ships loads without a problem: each scene of the build list, every data
// asset and every template.
TEST(BuiltInAssets, EverySceneDataAssetAndTemplateLoads) {
    Engine engine(Engine::Options{Assets, nullptr});
    std::vector<std::string> problems;
    auto attempt = [&](auto&& load) {
        try {
            load();
        } catch (const LoadError& e) {
            for (auto& p : e.Problems()) problems.push_back(p);
        }
    };
    for (int i = 0; i < engine.Scenes().BuildCount(); ++i) attempt([&] { engine.Scenes().LoadScene(i); });
    for (auto& entry : std::filesystem::recursive_directory_iterator(Assets)) {
        if (entry.path().extension() != ".json") continue;
        const std::string key = KeyOf(entry.path());
        if (key.rfind("data/", 0) == 0) attempt([&] { engine.GetAssets().Data(key); });
        else if (key.rfind("templates/", 0) == 0 || key.rfind("resources/", 0) == 0)
            attempt([&] { engine.GetAssets().Template(key); });
    }
    for (auto& p : problems) ADD_FAILURE() << p;
}

TEST(BuiltInAssets, ThePersistentSceneHoldsTheManagersAndTheyOutliveOtherScenes) {
    Engine engine(Engine::Options{Assets, nullptr});
    engine.Scenes().LoadScene(0);
    engine.Step();
    LoadingController* loading = LoadingController::Instance();
    ASSERT_NE(loading, nullptr);
    EXPECT_EQ(loading->GetEntity().GetScene(), &engine.PersistentScene());
    Scene& menu = engine.Scenes().LoadScene(1);
    engine.Scenes().UnloadSceneAsync(menu);
    engine.Step();
    EXPECT_EQ(LoadingController::Instance(), loading);
}

} // namespace
} // namespace sb
