/*
 * Turns JSON asset files into entity templates, data assets and scene contents, and makes live
 * entities by cloning existing ones. An asset path is mapped through the mounts to a file, which a
 * FileLoader parses, builds and then resolves references for, with failures surfacing as
 * LoadError. Templates and data assets are cached under the path they were asked for, while a
 * scene is built anew on each call. Cloning takes two passes, shape first and reflected fields
 * second, joined by a table from original to copy. A clone is then attached, prewarmed and only
 * after that activated.
 */
#include "platform/Assets.h"
#include "platform/AssetsFileLoader.h"

#include "platform/Engine.h"
#include "platform/JsonFile.h"
#include "platform/Reflect.h"
#include "platform/Scene.h"
#include "platform/TypeRegistry.h"

#include <algorithm>

namespace sb {

namespace {

std::string ParserProblem(const std::string& file, const nlohmann::json::exception& e) {
    return file + ": cannot be read: " + e.what();
}

} // namespace

// ---------------------------------------------------------------------------------------------

Assets::Assets(Engine& engine, std::filesystem::path root)
    : engine_(engine), root_(std::move(root)), templateScene_(std::make_unique<Scene>("Templates", -1, false)) {}

Assets::~Assets() = default;

// The added slash makes the prefix match a whole folder name: "pack" covers "pack/x" but not
// "package/x". Mounts are tried in the order they were added and the first match wins.
void Assets::Mount(std::string prefix, std::filesystem::path folder) {
    mounts_.emplace_back(std::move(prefix) + "/", std::move(folder));
}

std::filesystem::path Assets::FileOf(std::string_view assetPath) const {
    std::string p(assetPath);
    // The length test also keeps size() - 5 from wrapping around on short paths. "menu" becomes
    // "menu.json", while "menu.json" stays as it is.
    if (p.size() < 5 || p.compare(p.size() - 5, 5, ".json") != 0) p += ".json";
    for (const auto& [prefix, folder] : mounts_)
        // relative_path(): "pack//etc/x" must not become the absolute "/etc/x".
        if (p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0)
            return folder / std::filesystem::path(p.substr(prefix.size())).relative_path();
    return root_ / p;
}

std::string Assets::Display(std::string_view assetPath) const { return DisplayPath(FileOf(assetPath)); }

// A path that IsSafeAssetPath rejects is answered with false before the disk is touched. The
// error_code overload turns a file system error into false as well, instead of an exception.
bool Assets::Exists(std::string_view assetPath) const {
    std::error_code ec;
    return IsSafeAssetPath(assetPath) && std::filesystem::is_regular_file(FileOf(assetPath), ec);
}

// A missing file gives null, but a file that is there and fails to load still throws LoadError
// from Template.
Entity* Assets::LoadTemplate(std::string_view resourcePath) {
    Assets& self = Engine::Current().GetAssets();
    std::string key = "resources/" + std::string(resourcePath);
    if (!self.Exists(key)) return nullptr;
    return &self.Template(key);
}

Entity& Assets::Template(std::string_view assetPath) {
    if (auto it = templates_.find(assetPath); it != templates_.end()) return *it->second;
    // Exists would refuse such a path too; testing it first gives the caller a message that names
    // the real reason.
    if (!IsSafeAssetPath(assetPath)) throw LoadError("'" + std::string(assetPath) + "' is not a path inside the assets folder");
    if (!Exists(assetPath)) throw LoadError(Display(assetPath) + ": no such asset file");
    return LoadTemplateFile(FileOf(assetPath), std::string(assetPath));
}

namespace {
// Counts a file into the chain of files loading one inside the other, and out again.
class Nested {
public:
    Nested(size_t& nesting, const std::filesystem::path& file) : nesting_(nesting) {
        // Throws before counting. A constructor that throws gets no destructor call, so the count
        // stays balanced.
        if (nesting_ >= Assets::MaxFileNesting)
            throw LoadError(DisplayPath(file) + ": assets use one another more than " +
                            std::to_string(Assets::MaxFileNesting) + " files deep");
        ++nesting_;
    }
    ~Nested() { --nesting_; }
    // A copy would count the same file out twice.
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

private:
    // The counter belongs to Assets and is shared by templates and data assets, so a chain that
    // mixes both is measured as one.
    size_t& nesting_;
};
} // namespace

Entity& Assets::LoadTemplateFile(const std::filesystem::path& file, const std::string& key) {
    // A template enters the cache only once it is finished, so the cache cannot stop one that uses
    // itself. loading_ holds the unfinished keys, outermost first; if a uses b and b uses a, the
    // message shows "a -> b -> a".
    if (std::find(loading_.begin(), loading_.end(), key) != loading_.end()) {
        std::string chain;
        for (auto& k : loading_) chain += k + " -> ";
        throw LoadError(DisplayPath(file) + ": the template contains itself (" + chain + key + ")");
    }
    Nested nested(nesting_, file);
    loading_.push_back(key);
    // Takes the key off on every way out, exceptions included. A key left behind would make the
    // next try at a failed template look like a cycle.
    struct Pop {
        std::vector<std::string>& v;
        ~Pop() { v.pop_back(); }
    } pop{loading_};

    std::unique_ptr<Entity> root;
    try {
        FileLoader loader(*this, file);
        const nlohmann::json j = loader.Parse();
        root = loader.BuildEntity(j, "");
        loader.ResolveAll();
        // Must pass before the root is dereferenced and adopted below. Until then only this
        // function owns it, so a failed load leaves nothing in the template scene or the cache.
        loader.ThrowIfProblems();
    } catch (const nlohmann::json::exception& e) {
        // Every value is type-checked before it is read; this keeps a slip from ending the game.
        throw LoadError(ParserProblem(DisplayPath(file), e));
    }

    Entity& r = templateScene_->AdoptRoot(std::move(root));
    engine_.SetSceneRecursive(r, templateScene_.get());
    // The map holds a plain pointer; the template scene owns the entity.
    templates_[key] = &r;
    CallOnEdited(r);
    return r;
}

DataAsset& Assets::Data(std::string_view assetPath) {
    if (auto it = data_.find(assetPath); it != data_.end()) return *it->second;
    if (!IsSafeAssetPath(assetPath)) throw LoadError("'" + std::string(assetPath) + "' is not a path inside the assets folder");
    if (!Exists(assetPath)) throw LoadError(Display(assetPath) + ": no such asset file");

    const std::string key(assetPath);
    // Data assets may refer to each other in a ring, which the early caching below ends; this only
    // bounds how deep a chain of files goes.
    Nested nested(nesting_, FileOf(assetPath));
    FileLoader loader(*this, FileOf(assetPath));
    const nlohmann::json j = loader.Parse();
    if (!j.is_object() || !j.contains("type") || !j["type"].is_string()) {
        throw LoadError(Display(assetPath) + ": /: expected a data asset object with a \"type\"");
    }
    const std::string type = j["type"].get<std::string>();
    auto asset = TypeRegistry::CreateDataAsset(type);
    if (!asset) throw LoadError(Display(assetPath) + ": /type: unknown data asset type '" + type + "'");
    asset->assetPath_ = key;
    // Moving the unique_ptr into the map does not move the asset itself, so this reference stays
    // good.
    DataAsset& d = *asset;
    // Cached before its references resolve, so two assets may refer to each other.
    data_[key] = std::move(asset);
    // Each failure from here on removes the cache entry again, so a later request reads the file
    // anew instead of getting a half-filled asset.
    try {
        loader.LoadFields(d, j, "", {"type"});
        loader.ResolveAll();
    } catch (const nlohmann::json::exception& e) {
        data_.erase(key);
        throw LoadError(ParserProblem(Display(assetPath), e));
    } catch (...) {
        data_.erase(key);
        throw;
    }
    if (loader.HasProblems()) {
        data_.erase(key);
        loader.ThrowIfProblems();
    }
    return d;
}

void Assets::BuildScene(std::string_view assetPath, Scene& scene) {
    if (!Exists(assetPath)) throw LoadError(Display(assetPath) + ": no such scene file");
    FileLoader loader(*this, FileOf(assetPath));
    const nlohmann::json j = loader.Parse();
    if (!j.is_object()) throw LoadError(Display(assetPath) + ": /: expected a scene object");
    // Roots wait here until the whole file has proved good, so a broken file adds nothing to the
    // scene.
    std::vector<std::unique_ptr<Entity>> roots;
    try {
        for (auto& [key, value] : j.items()) {
            if (key != "entities") loader.Problem("/" + key, "unknown field '" + key + "'");
        }
        if (auto it = j.find("entities"); it != j.end()) {
            if (!it->is_array()) {
                loader.Problem("/entities", "expected a list of entities");
            } else {
                for (size_t i = 0; i < it->size(); ++i) {
                    if (auto e = loader.BuildEntity((*it)[i], "/entities/" + std::to_string(i))) roots.push_back(std::move(e));
                }
            }
        }
        // Runs after every root is built, so an entity can refer to one further down the list.
        loader.ResolveAll();
    } catch (const nlohmann::json::exception& e) {
        throw LoadError(ParserProblem(Display(assetPath), e));
    }
    loader.ThrowIfProblems();
    for (auto& r : roots) {
        Entity& adopted = scene.AdoptRoot(std::move(r));
        engine_.SetSceneRecursive(adopted, &scene);
        PrewarmTree(adopted);
    }
}

// ---------------------------------------------------------------------------------------------
// Cloning

void Assets::CallOnEdited(Entity& e) {
    for (auto& c : e.components_) c->OnEdited();
    for (auto& child : e.children_) CallOnEdited(*child);
}

std::unique_ptr<Entity> Assets::CloneShape(const Entity& src, RemapTable& remap, ClonePairs& pairs) {
    auto e = std::make_unique<Entity>(src.name_);
    e->tag_ = src.tag_;
    e->layer_ = src.layer_;
    e->activeSelf_ = src.activeSelf_;
    const Transform& st = *src.transform_;
    Transform& t = *e->transform_;
    t.SetLocalPosition(st.LocalPosition());
    t.SetLocalRotation(st.LocalRotation());
    t.SetLocalScale(st.LocalScale());
    remap[&src] = e.get();
    remap[&st] = &t;
    // Starts at 1 because the transform takes the first slot: the new entity already has its own,
    // and its values were copied above.
    for (size_t i = 1; i < src.components_.size(); ++i) {
        const Component& sc = *src.components_[i];
        // A component already marked destroyed gets no copy and no remap entry, so later
        // components can sit at a lower index in the clone.
        if (sc.destroyed_) continue;
        auto copy = TypeRegistry::CreateComponent(sc.TypeName());
        if (!copy) throw std::logic_error("component type is not registered: " + std::string(typeid(sc).name()));
        copy->enabled_ = sc.enabled_;
        copy->entity_ = e.get();
        remap[&sc] = copy.get();
        pairs.emplace_back(&sc, copy.get());
        e->components_.push_back(std::move(copy));
    }
    for (auto& child : src.children_) {
        auto c = CloneShape(*child, remap, pairs);
        c->parent_ = e.get();
        c->GetTransform().ParentChanged();
        e->children_.push_back(std::move(c));
    }
    return e;
}

std::unique_ptr<Entity> Assets::CloneTree(const Entity& original, RemapTable& remap) {
    ClonePairs pairs;
    auto clone = CloneShape(original, remap, pairs);
    // Authored fields are copied only once every copy exists, so references can be remapped.
    std::vector<void*> gathered;
    // Gathering lists the addresses of the original's fields in the order Reflect visits them, and
    // the copy takes them in that same order. A Reflect that visits different fields on a fresh
    // object than on a filled one would therefore pair up the wrong values.
    for (auto& [from, to] : pairs) {
        gathered.clear();
        Fields gather = Fields::ForGather(gathered);
        const_cast<Component*>(from)->Reflect(gather);
        Fields copy = Fields::ForCopy(gathered, &remap);
        to->Reflect(copy);
    }
    return clone;
}

// Only links the clone into the tree and its scene; prewarming and activation are left to the
// caller. Without a parent it becomes a root of the active scene, which is created if there is
// none.
Entity& Assets::Attach(std::unique_ptr<Entity> clone, Transform* parent) {
    Engine& engine = Engine::Current();
    Entity& e = *clone;
    if (parent) {
        Entity& p = parent->GetEntity();
        e.parent_ = &p;
        e.GetTransform().ParentChanged();
        p.children_.push_back(std::move(clone));
        engine.SetSceneRecursive(e, p.scene_);
    } else {
        Scene* scene = engine.Scenes().ActiveScene();
        if (!scene) scene = &engine.Scenes().CreateScene("Untitled");
        scene->AdoptRoot(std::move(clone));
        engine.SetSceneRecursive(e, scene);
    }
    return e;
}

// Visits a parent's components before its children, inactive entities included. The counts are
// read again on each pass, so a component added by a Prewarm is reached too.
void PrewarmTree(Entity& root) {
    for (size_t i = 0; i < root.ComponentCount(); ++i) root.ComponentAt(i).Prewarm();
    for (size_t i = 0; i < root.ChildCount(); ++i) PrewarmTree(root.Child(i));
}

Entity& Assets::Attach(std::unique_ptr<Entity> clone, Scene& scene) {
    Entity& e = scene.AdoptRoot(std::move(clone));
    Engine::Current().SetSceneRecursive(e, &scene);
    return e;
}

namespace detail {
std::unique_ptr<Entity> CloneTree(const Entity& original, RemapTable& remap) { return Assets::CloneTree(original, remap); }
Entity& AttachClone(std::unique_ptr<Entity> clone, Transform* parent) {
    Entity& e = Assets::Attach(std::move(clone), parent);
    PrewarmTree(e);
    // Comes last because it can wake the clone, which by then must have its place in the tree and
    // be prewarmed.
    Engine::Current().RefreshActivation(e);
    return e;
}
} // namespace detail

Entity& Instantiate(const Entity& original, Transform* parent) {
    RemapTable remap;
    return detail::AttachClone(Assets::CloneTree(original, remap), parent);
}

Entity& Instantiate(const Entity& original, Vec3 position, Quat rotation, Scene& scene) {
    RemapTable remap;
    Entity& e = Assets::Attach(Assets::CloneTree(original, remap), scene);
    // Set before RefreshActivation, so components that wake there already see the final place.
    e.GetTransform().SetPositionAndRotation(position, rotation);
    PrewarmTree(e);
    Engine::Current().RefreshActivation(e);
    return e;
}

// The root's own active flag is off before attaching, so the activation refresh leaves the clone
// asleep. It is still prewarmed, and the caller can set it up before switching it on.
Entity& InstantiateInactive(const Entity& original, Transform* parent) {
    RemapTable remap;
    std::unique_ptr<Entity> clone = Assets::CloneTree(original, remap);
    clone->SetActive(false); // not in a scene yet: nothing runs
    return detail::AttachClone(std::move(clone), parent);
}

Entity& Instantiate(const Entity& original, Vec3 position, Quat rotation, Transform* parent) {
    RemapTable remap;
    // Attached before it is placed, so the position is applied with the parent already known.
    Entity& e = Assets::Attach(Assets::CloneTree(original, remap), parent);
    // Placed before it wakes, so its OnCreate already sees where it stands.
    e.GetTransform().SetPositionAndRotation(position, rotation);
    PrewarmTree(e);
    Engine::Current().RefreshActivation(e);
    return e;
}

} // namespace sb
