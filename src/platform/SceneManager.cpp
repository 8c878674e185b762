/*
 * Takes scenes through loading, activation and unloading. A direct load builds the scene and then
 * enters it in the table; a background load enters an empty scene at once and leaves the building
 * to Progress. Requested unloads are queued as well, and Progress carries them out after the
 * loads. Both load paths set the live and loaded flags before activating the roots, so hooks find
 * the scene in the table and marked loaded.
 */
#include "platform/SceneManager.h"

#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"
#include "platform/Log.h"
#include "platform/Scene.h"

#include <algorithm>
#include <filesystem>

namespace sb {

SceneManager::SceneManager(Engine& engine) : engine_(engine) {}
SceneManager::~SceneManager() = default;

int SceneManager::BuildCount() const { return static_cast<int>(engine_.GetProject().scenes.size()); }

// Checks both ends before the cast, since a negative index would turn into a huge size_t. With
// three scenes, 0 to 2 pass, while -1 and 3 throw. The returned reference points into the
// project's own list.
const std::string& SceneManager::PathOf(int buildIndex) const {
    const auto& list = engine_.GetProject().scenes;
    if (buildIndex < 0 || static_cast<size_t>(buildIndex) >= list.size()) {
        throw LoadError("project.json: /scenes: no scene at build index " + std::to_string(buildIndex) +
                        " (the build list has " + std::to_string(list.size()) + ")");
    }
    return list[static_cast<size_t>(buildIndex)];
}

// Searches in load order, so of several copies of one scene the oldest wins. Scenes still loading
// in the background count as well, because they are already in the table.
Scene* SceneManager::GetSceneByBuildIndex(int buildIndex) const {
    for (auto& s : table_)
        if (s->buildIndex_ == buildIndex) return s.get();
    return nullptr;
}

Scene* SceneManager::ActiveScene() const {
    if (Scene* s = active_.Get()) return s;
    for (auto& s : table_)
        if (s->loaded_) return s.get();
    return nullptr;
}

Scene& SceneManager::CreateScene(std::string name) {
    table_.push_back(std::make_unique<Scene>(std::move(name), -1, true));
    Scene& s = *table_.back();
    s.loaded_ = true;
    if (!active_) active_ = Ref<Scene>(&s);
    return s;
}

namespace {
std::string SceneName(const std::string& assetPath) { return std::filesystem::path(assetPath).stem().string(); }
} // namespace

Scene& SceneManager::LoadScene(int buildIndex) {
    const std::string& path = PathOf(buildIndex);
    auto scene = std::make_unique<Scene>(SceneName(path), buildIndex, false);
    engine_.GetAssets().BuildScene(path, *scene); // throws before anything joins the table
    table_.push_back(std::move(scene));
    Scene& s = *table_.back();
    s.live_ = true;
    s.loaded_ = true;
    if (!active_) active_ = Ref<Scene>(&s);
    ActivateRoots(s);
    return s;
}

// A root's hooks may move it out of the scene (KeepAcrossLoads) or add roots, so walk a
// snapshot of the roots as they stood when the scene went live.
void SceneManager::ActivateRoots(Scene& s) {
    std::vector<Ref<Entity>> roots;
    roots.reserve(s.roots_.size());
    for (auto& r : s.roots_) roots.emplace_back(r.get());
    for (auto& r : roots)
        if (Entity* e = r.Get()) engine_.PropagateActive(*e);
}

// A bad index ends up in the returned operation instead of an exception: it comes back done, with
// an error and no scene. Scene data is not read here, so errors in it surface later, in Progress.
std::shared_ptr<AsyncOperation> SceneManager::LoadSceneAsync(int buildIndex) {
    auto op = std::make_shared<AsyncOperation>();
    try {
        const std::string& path = PathOf(buildIndex);
        table_.push_back(std::make_unique<Scene>(SceneName(path), buildIndex, false));
    } catch (const LoadError& e) {
        op->error = e.what();
        op->isDone = true;
        engine_.ReportLoadError(op->error);
        return op;
    }
    op->scene = Ref<Scene>(table_.back().get());
    // The raw pointer survives growth of the table, which holds pointers to scenes; UnloadNow
    // drops this entry before it frees the scene.
    loads_.push_back(PendingLoad{op, table_.back().get()});
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(int buildIndex) {
    // Skipping scenes already on their way out lets a repeated call reach the next copy: with
    // index 3 loaded twice, two calls unload both.
    for (auto& s : table_)
        if (s->buildIndex_ == buildIndex && !s->unloading_) return UnloadSceneAsync(*s);
    auto op = std::make_shared<AsyncOperation>();
    op->error = "no loaded scene has build index " + std::to_string(buildIndex);
    op->isDone = true;
    return op;
}

std::shared_ptr<AsyncOperation> SceneManager::UnloadSceneAsync(Scene& scene) {
    auto op = std::make_shared<AsyncOperation>();
    op->scene = Ref<Scene>(&scene);
    if (!scene.unloading_) {
        scene.unloading_ = true;
        unloads_.push_back(PendingUnload{op, Ref<Scene>(&scene)});
    } else {
        op->isDone = true;
    }
    return op;
}

std::unique_ptr<Scene> SceneManager::ReleaseFromTable(Scene& scene) {
    auto it = std::find_if(table_.begin(), table_.end(), [&](auto& p) { return p.get() == &scene; });
    if (it == table_.end()) return nullptr;
    std::unique_ptr<Scene> owned = std::move(*it);
    table_.erase(it);
    return owned;
}

void SceneManager::UnloadNow(Scene& scene) {
    // A scene still loading is simply abandoned; its entities never ran.
    std::erase_if(loads_, [&](const PendingLoad& l) {
        if (l.scene != &scene) return false;
        l.op->error = "unloaded before it finished loading";
        l.op->isDone = true;
        return true;
    });
    while (!scene.roots_.empty()) {
        Entity& root = *scene.roots_.back();
        engine_.DestroyNow(root);
        // A root already on its way out is not detached again; let it go here so the loop ends.
        if (!scene.roots_.empty() && scene.roots_.back().get() == &root) scene.roots_.pop_back();
    }
    scene.loaded_ = false;
    std::unique_ptr<Scene> owned = ReleaseFromTable(scene);
    owned.reset();
}

void SceneManager::Progress() {
    for (size_t i = 0; i < loads_.size();) {
        PendingLoad& load = loads_[i];
        if (load.stage == 0) {
            try {
                engine_.GetAssets().BuildScene(PathOf(load.scene->buildIndex_), *load.scene);
            } catch (const LoadError& e) {
                // Copies are taken because the erase invalidates load. The index stays put, since
                // the next entry slides into its place.
                auto op = load.op;
                Scene* scene = load.scene;
                loads_.erase(loads_.begin() + static_cast<std::ptrdiff_t>(i));
                op->error = e.what();
                op->isDone = true;
                ReleaseFromTable(*scene).reset();
                for (auto& p : e.Problems()) engine_.ReportLoadError(p);
                continue;
            }
            load.stage = 1;
            load.op->progress = 0.9f;
        }
        // An allowed load falls through from stage 0 and activates in the same call; a held one
        // waits at stage 1 and is tested again by later calls.
        if (load.stage == 1 && load.op->activationAllowed) {
            Scene& s = *load.scene;
            // Taken off the list before activation, since hooks may request further loads and so
            // reallocate it. The operation reports done after the hooks have run.
            auto op = load.op;
            loads_.erase(loads_.begin() + static_cast<std::ptrdiff_t>(i));
            s.live_ = true;
            s.loaded_ = true;
            if (!active_) active_ = Ref<Scene>(&s);
            ActivateRoots(s);
            op->progress = 1;
            op->isDone = true;
            continue;
        }
        ++i;
    }
    // Unloads asked for during this frame; hooks run now may ask for more, served next frame.
    std::vector<PendingUnload> pending;
    pending.swap(unloads_);
    for (auto& u : pending) {
        // The scene may be gone by now; its operation is still marked done, so code polling it
        // stops waiting.
        if (Scene* s = u.scene.Get()) UnloadNow(*s);
        u.op->progress = 1;
        u.op->isDone = true;
    }
}

void SceneManager::UnloadAllForShutdown() {
    loads_.clear();
    unloads_.clear();
    while (!table_.empty()) UnloadNow(*table_.back());
}

} // namespace sb
