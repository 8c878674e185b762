#pragma once
#include "platform/Ref.h"

#include <memory>
#include <string>
#include <vector>

namespace sb {

class Engine;
class Scene;

// A background load or unload. `activationAllowed` holds a loaded scene back from activating;
// `progress` stops at 0.9 until it is allowed, as a loading screen expects. The operation carries
// no callback: it advances at the end of a frame (step 12, before deferred destruction), and the
// hooks of the scene's components (OnCreate, OnActivate) run there under the rules of
// Component.h; code that waits for it polls `isDone` (a routine's WaitUntil, for one).
struct AsyncOperation {
    float progress = 0;
    bool isDone = false;
    bool activationAllowed = true;
    std::string error; // set when the load failed; the scene is then gone from the table
    Ref<Scene> scene;
};

// The table of loaded scenes, in load order, and additive loading by build index. The
// persistent scene for entities that survive loads is not in the table.
class SceneManager {
public:
    explicit SceneManager(Engine& engine);
    ~SceneManager();

    size_t SceneCount() const { return table_.size(); }
    Scene& GetSceneAt(size_t index) const { return *table_[index]; }
    Scene* GetSceneByBuildIndex(int buildIndex) const;
    int BuildCount() const;

    // Loads and activates the scene at once. Throws LoadError on bad data; nothing is added then.
    Scene& LoadScene(int buildIndex);
    // Loads over the next frames; the scene stands in the table, not loaded, until it activates.
    std::shared_ptr<AsyncOperation> LoadSceneAsync(int buildIndex);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(int buildIndex);
    std::shared_ptr<AsyncOperation> UnloadSceneAsync(Scene& scene);

    Scene* ActiveScene() const;
    void SetActiveScene(Scene& scene) { active_ = Ref<Scene>(&scene); }

    // An empty live scene, for tests and for entities created before any scene exists.
    Scene& CreateScene(std::string name);

    // Advances pending loads and unloads; the engine calls it at the end of each frame.
    void Progress();
    void UnloadAllForShutdown();

private:
    struct PendingLoad {
        std::shared_ptr<AsyncOperation> op;
        Scene* scene;
        int stage = 0;
    };
    struct PendingUnload {
        std::shared_ptr<AsyncOperation> op;
        Ref<Scene> scene;
    };

    std::unique_ptr<Scene> ReleaseFromTable(Scene& scene);
    void UnloadNow(Scene& scene);
    void ActivateRoots(Scene& scene);
    const std::string& PathOf(int buildIndex) const;

    Engine& engine_;
    std::vector<std::unique_ptr<Scene>> table_;
    std::vector<PendingLoad> loads_;
    std::vector<PendingUnload> unloads_;
    Ref<Scene> active_;
};

} // namespace sb
