#include "flow/LoadingController.h"

#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Reflect.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/TypeRegistry.h"

#include <string>
#include <utility>

namespace sb {

SB_REGISTER_COMPONENT(LoadingController);

namespace {
// Frame times are floats; six frames of 1/60 s must count as the 0.1 s they are, even when the
// rounded sum lands a hair short.
constexpr float LoadTimeTolerance = 1e-6f;

std::string SceneTypeName(SceneTypes type) {
    for (auto& [name, value] : EnumNames<SceneTypes>::values)
        if (value == type) return std::string(name);
    return std::to_string(static_cast<int>(type));
}
} // namespace

void LoadingController::Reflect(Fields& f) {
    f("scenesData", scenesData);
    f.RequireRef("scenesData", scenesData, "is required: where each kind of scene is in the build list");
}

const ScenesDataSO* LoadingController::SceneData(SceneTypes type) const {
    if (const ScenesDataSO* data = scenesData.Get()) return data;
    Log::Error("LoadingController on '" + GetEntity().Name() + "': 'scenesData' is not set, so the " +
               SceneTypeName(type) + " scene cannot be found; set it to the ScenesDataSO asset");
    return nullptr;
}

void LoadingController::Load(SceneTypes type) {
    const ScenesDataSO* data = SceneData(type);
    if (!data) return;
    Engine::Current().Scenes().LoadScene(data->GetSceneBuildIndex(type));
}

void LoadingController::UnloadScene(SceneTypes type) {
    const ScenesDataSO* data = SceneData(type);
    if (!data) return;
    Engine::Current().Scenes().UnloadSceneAsync(data->GetSceneBuildIndex(type));
}

void LoadingController::LoadScene(SceneLoadConfig config, float delay) {
    if (!SceneData(config.sceneType)) return;
    loadSceneRoutine = StartRoutine(LoadSceneRoutine(std::move(config), delay));
}

void LoadingController::LoadMenu(float delay, SceneLoadCallback loadCallback) {
    LoadScene(SceneLoadConfig(SceneTypes::Menu, std::move(loadCallback)), delay);
}

void LoadingController::LoadLevel(float delay, SceneLoadCallback loadCallback) {
    LoadScene(SceneLoadConfig(SceneTypes::Level, std::move(loadCallback)), delay);
}

Routine LoadingController::LoadSceneRoutine(SceneLoadConfig config, float delay) {
    // Even a zero delay starts the load in a later frame: callers finish their frame's work first.
    co_await WaitSeconds{delay};

    const float minLoadTime = MinLoadTime;
    float loadTime = 0;
    const ScenesDataSO* data = SceneData(config.sceneType);
    if (!data) co_return;
    const auto operation = Engine::Current().Scenes().LoadSceneAsync(data->GetSceneBuildIndex(config.sceneType));
    operation->activationAllowed = false;

    while (true) {
        if (operation->isDone) {
            // The operation's own scene, not the newest in the table: another load started after
            // this one may already stand behind it there. A failed load has no scene; the engine
            // has reported why, and a callback would only act on the wrong scene.
            Scene* loaded = operation->scene.Get();
            if (config.loadCallback && loaded && operation->error.empty()) config.loadCallback(*loaded);
            co_return;
        }
        // This frame counts: the first pass runs in the frame the load began.
        loadTime += Time::FrameTime();
        if (loadTime + LoadTimeTolerance >= minLoadTime && !operation->activationAllowed)
            operation->activationAllowed = true;
        co_await NextFrame{};
    }
}

} // namespace sb
