#pragma once
#include "core/SingletonComponent.h"
#include "flow/SceneLoadConfig.h"
#include "flow/SceneTypes.h"
#include "flow/ScenesDataSO.h"
#include "platform/Ref.h"
#include "platform/Routine.h"

namespace sb {

// Loads and unloads the content scenes additively by type. The level scene is loaded in the
// background and held back from activating until a minimum load time of scaled time has passed,
// so the loading screen never just flickers.
class LoadingController : public SingletonComponent<LoadingController> {
public:
    static constexpr float MinLoadTime = 0.1f;

    void Reflect(Fields& f) override;

    // Loads the scene of `type` at once, additively; nothing waits for it.
    void Load(SceneTypes type);
    // Starts a background unload of the scene of `type`; nothing waits for it.
    void UnloadScene(SceneTypes type);
    // Starts a background load after `delay` seconds of scaled time; the config's callback (if
    // any) receives the loaded scene.
    void LoadScene(SceneLoadConfig config, float delay);
    void LoadMenu(float delay, SceneLoadCallback loadCallback);
    void LoadLevel(float delay, SceneLoadCallback loadCallback);

    Ref<ScenesDataSO> scenesData;
    // The most recently started load; earlier ones keep running on their own.
    RoutineHandle loadSceneRoutine;

private:
    Routine LoadSceneRoutine(SceneLoadConfig config, float delay);
    // Null after telling the designer what is missing: without the scene data no type maps to a
    // scene, and guessing an index would load the wrong one.
    const ScenesDataSO* SceneData(SceneTypes type) const;
};

} // namespace sb
