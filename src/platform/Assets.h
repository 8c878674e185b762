#pragma once
#include "platform/DataAsset.h"
#include "platform/Entity.h"
#include "platform/LoadError.h"
#include "platform/math/Math.h"

#include <nlohmann/json_fwd.hpp>

#include <filesystem>
#include <map>
#include <unordered_map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sb {

class Engine;
class Scene;

// Loads the files under the assets folder: scenes, templates and data assets. Templates and data
// assets are loaded once per run and cached; a template is an entity tree that is never active.
// Asset paths are relative to the assets folder, without ".json": "templates/Player",
// "data/TimeSettings", "resources/Prefabs/LevelManager".
class Assets {
public:
    // Levels of children a file's tree may have, template instances' own trees included: far
    // more than any authored rig or level, and few enough that the walks over a tree (building,
    // cloning, activation, destruction), which recurse once per level, stay shallow.
    static constexpr size_t MaxChildDepth = 128;
    // Files that may be loading at once, each waiting for the next it uses (a template holding an
    // instance of a template that refers to a data asset ...). Each costs stack.
    static constexpr size_t MaxFileNesting = 32;

    Assets(Engine& engine, std::filesystem::path root);
    ~Assets();

    const std::filesystem::path& Root() const { return root_; }

    // A template from the resource folder: "Prefabs/LevelManager" is
    // assets/resources/Prefabs/LevelManager.json. Null when there is no such file; a broken file
    // throws LoadError.
    static Entity* LoadTemplate(std::string_view resourcePath);

    // Throws LoadError when the file is missing or broken.
    Entity& Template(std::string_view assetPath);
    DataAsset& Data(std::string_view assetPath);
    template <class T>
    T& Data(std::string_view assetPath) {
        DataAsset& d = Data(assetPath);
        if (auto* t = dynamic_cast<T*>(&d)) return *t;
        throw LoadError(Display(assetPath) + ": is a " + std::string(d.TypeName()) + ", not the expected type");
    }
    bool Exists(std::string_view assetPath) const;

    // Makes the files of `folder` readable as "<prefix>/<name>" (a level pack as "pack/Level01").
    // Only that folder is reached: the paths below the prefix follow the same rules as every
    // asset path (no way up, nothing absolute). A mounted prefix hides the assets' own folder
    // of that name.
    void Mount(std::string prefix, std::filesystem::path folder);

    // Builds the scene file's entities into `scene` without activating them. On any problem it
    // throws LoadError and leaves `scene` as it was.
    void BuildScene(std::string_view assetPath, Scene& scene);


    std::string Display(std::string_view assetPath) const;
    std::filesystem::path FileOf(std::string_view assetPath) const;

    // Cloning machinery behind Instantiate.
    using ClonePairs = std::vector<std::pair<const Component*, Component*>>;
    static std::unique_ptr<Entity> CloneTree(const Entity& original, std::unordered_map<const Object*, Object*>& remap);
    static Entity& Attach(std::unique_ptr<Entity> clone, Transform* parent); // not activated yet
    static Entity& Attach(std::unique_ptr<Entity> clone, Scene& scene);      // a root of `scene`

private:
    friend class FileLoader;

    static std::unique_ptr<Entity> CloneShape(const Entity& src, std::unordered_map<const Object*, Object*>& remap,
                                              ClonePairs& pairs);
    static void CallOnEdited(Entity& e);

    Entity& LoadTemplateFile(const std::filesystem::path& file, const std::string& key);

    Engine& engine_;
    std::filesystem::path root_;
    std::unique_ptr<Scene> templateScene_; // holds every template root; never live
    std::map<std::string, Entity*, std::less<>> templates_;
    std::map<std::string, std::unique_ptr<DataAsset>, std::less<>> data_;
    std::vector<std::string> loading_; // files being loaded, to catch a template that contains itself
    size_t nesting_ = 0;               // files of any kind being loaded, one inside the other
    std::vector<std::pair<std::string, std::filesystem::path>> mounts_; // "prefix/" -> folder
};

// Clones an entity tree (usually a template). Every component is created fresh and its authored
// fields copied; references into the copied tree point at the copy, others stay. The clone keeps
// the original's local placement under `parent` (or is a root of the active scene).
Entity& Instantiate(const Entity& original, Transform* parent = nullptr);
Entity& Instantiate(const Entity& original, Vec3 position, Quat rotation, Transform* parent = nullptr);
// A root of `scene` (whichever scene is active).
Entity& Instantiate(const Entity& original, Vec3 position, Quat rotation, Scene& scene);
// The clone under `parent`, switched off: nothing of it wakes (no OnCreate) until it is switched
// on, so what a level shows later can be built with it.
Entity& InstantiateInactive(const Entity& original, Transform* parent);

template <class T>
T& Instantiate(const T& componentOfOriginal, Transform* parent = nullptr);

// Calls Component::Prewarm on every component of the tree, inactive ones included, parents first.
// Instantiate and scene loads do so before the tree wakes.
void PrewarmTree(Entity& root);

namespace detail {
// Clone without attaching or activating; fills `remap` with original -> copy.
std::unique_ptr<Entity> CloneTree(const Entity& original, std::unordered_map<const Object*, Object*>& remap);
Entity& AttachClone(std::unique_ptr<Entity> clone, Transform* parent);
} // namespace detail

template <class T>
T& Instantiate(const T& componentOfOriginal, Transform* parent) {
    std::unordered_map<const Object*, Object*> remap;
    auto clone = detail::CloneTree(componentOfOriginal.GetEntity(), remap);
    T* copy = static_cast<T*>(remap.at(&componentOfOriginal));
    detail::AttachClone(std::move(clone), parent);
    return *copy;
}

} // namespace sb
