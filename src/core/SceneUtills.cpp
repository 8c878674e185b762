/*
 * Walks the engine's scenes by index and returns the first match, passing over those still
 * loading.
 */
#include "core/SceneUtills.h"

#include "platform/Engine.h"

namespace sb {

Scene* SceneUtills::GetActiveScene(std::string_view sceneName) {
    SceneManager& scenes = Engine::Current().Scenes();
    for (size_t i = 0; i < scenes.SceneCount(); ++i) {
        Scene& scene = scenes.GetSceneAt(i);
        // An empty name matches the first loaded scene, since find then returns 0.
        if (scene.IsLoaded() && scene.Name().find(sceneName) != std::string::npos) return &scene;
    }
    return nullptr;
}

} // namespace sb
