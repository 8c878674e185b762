#include "platform/Assets.h"

#include "platform/Engine.h"
#include "platform/JsonFile.h"
#include "platform/Reflect.h"
#include "platform/Scene.h"
#include "platform/TypeRegistry.h"

#include <algorithm>

namespace sb {

namespace {

// Asset paths come from data files, some of them (level packs) from outside the game. Keep them
// inside the assets folder: no absolute paths, no way up.
bool IsSafeAssetPath(std::string_view key) {
    if (key.empty() || key.front() == '/' || key.find('\\') != std::string_view::npos) return false;
    std::filesystem::path p{std::string(key)};
    return std::none_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; });
}

// Fields an entity carries itself (besides its layer, which is looked up by name).
struct EntityProps {
    std::string name;
    std::string tag;
    bool active = true;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};

    void Reflect(Fields& f) {
        f("name", name);
        f("tag", tag);
        f("active", active);
        f("position", position);
        f("rotation", rotation);
        f("scale", scale);
        f.RequireWithinWorld(position, "position");
        // A zero scale flattens colliders into shapes Bullet cannot resolve, and a mirrored one
        // turns them inside out; no authored entity needs either.
        f.Require(scale.x > 0 && scale.y > 0 && scale.z > 0, "scale", "must be positive on every axis");
        f.Require(scale.x <= Fields::MaxCoordinate && scale.y <= Fields::MaxCoordinate && scale.z <= Fields::MaxCoordinate,
                  "scale", "must be at most 100000 on every axis");
    }
};

// How many levels of children lie below `root` (0 for a lone entity). Walks with a list rather
// than recursion: it measures trees before they are known to be shallow.
size_t TreeHeight(const Entity& root) {
    size_t height = 0;
    std::vector<std::pair<const Transform*, size_t>> open{{&root.GetTransform(), 0}};
    while (!open.empty()) {
        auto [t, depth] = open.back();
        open.pop_back();
        height = std::max(height, depth);
        for (size_t i = 0; i < t->ChildCount(); ++i) open.emplace_back(&t->GetChild(i), depth + 1);
    }
    return height;
}

// A value from the file as it may appear in a message: strings quoted, anything else described
// (dumping an arbitrary value recurses once per level of nesting).
std::string Quoted(const nlohmann::json& j) { return j.is_string() ? j.dump() : Fields::Describe(j); }

std::string ParserProblem(const std::string& file, const nlohmann::json::exception& e) {
    return file + ": cannot be read: " + e.what();
}


} // namespace

// Loads one file: builds its objects, records local ids and resolves references afterwards.
// Problems are collected rather than thrown at once so a person sees all of a file's mistakes.
class FileLoader final : public RefResolver {
public:
    FileLoader(Assets& assets, std::filesystem::path file)
        : assets_(assets), file_(std::move(file)), display_(DisplayPath(file_)) {}

    nlohmann::json Parse() { return ReadJsonFile(file_); }

    // `depth`: levels of children above this entity in the file's tree (0 for a root).
    std::unique_ptr<Entity> BuildEntity(const nlohmann::json& j, const std::string& path, size_t depth = 0);
    void LoadFields(auto& target, const nlohmann::json& j, const std::string& path,
                    std::initializer_list<std::string_view> reserved) {
        Fields f = Fields::ForLoad(j, path, *this);
        target.Reflect(f);
        f.ReportUnknown(reserved);
    }
    void ResolveAll();
    void ThrowIfProblems() {
        if (!problems_.empty()) throw LoadError(problems_);
    }
    bool HasProblems() const { return !problems_.empty(); }

    void Defer(std::string jsonPath, std::string key, std::string expected, bool wantsData,
               std::function<bool(Object*)> assign) override {
        fixups_.push_back(Fixup{std::move(jsonPath), std::move(key), std::move(expected), wantsData, std::move(assign)});
    }
    void Problem(const std::string& jsonPath, const std::string& what) override {
        problems_.push_back(display_ + ": " + (jsonPath.empty() ? "/" : jsonPath) + ": " + what);
    }
    int LayerIndex(std::string_view name) const override {
        return Engine::Current().GetProject().NameToLayer(name);
    }

private:
    struct Fixup {
        std::string path;
        std::string key;
        std::string expected;
        bool wantsData;
        std::function<bool(Object*)> assign;
    };

    std::unique_ptr<Entity> BuildInstance(const nlohmann::json& j, const std::string& path, size_t depth);
    // Entity fields of `j`; keys in `reserved` belong to the caller, any other unknown key is a problem.
    void ApplyProps(Entity& e, const nlohmann::json& j, const std::string& path,
                    std::initializer_list<std::string_view> reserved);
    void RegisterId(const nlohmann::json& j, Object& o, const std::string& path);
    void BuildComponents(Entity& e, const nlohmann::json& list, const std::string& path);
    void BuildChildren(Entity& e, const nlohmann::json& list, const std::string& path, size_t parentDepth);
    void ApplyOverrides(Entity& root, const nlohmann::json& list, const std::string& path, const std::string& templ);
    void Attach(Entity& root, const nlohmann::json& list, const std::string& path, const std::string& templ,
                size_t rootDepth);
    void AbsorbNested(const LoadError& e, const std::string& path);

    Assets& assets_;
    std::filesystem::path file_;
    std::string display_;
    std::unordered_map<std::string, Object*> ids_;
    std::vector<Fixup> fixups_;
    std::vector<std::string> problems_;
};

void FileLoader::RegisterId(const nlohmann::json& j, Object& o, const std::string& path) {
    auto it = j.find("id");
    if (it == j.end()) return;
    if (!it->is_string() || it->get<std::string>().empty()) {
        Problem(path + "/id", "expected a non-empty id string");
        return;
    }
    if (!ids_.emplace(it->get<std::string>(), &o).second) {
        Problem(path + "/id", "duplicate id '" + it->get<std::string>() + "'");
    }
}

void FileLoader::ApplyProps(Entity& e, const nlohmann::json& j, const std::string& path,
                            std::initializer_list<std::string_view> reserved) {
    EntityProps props{e.Name(), e.Tag(), e.ActiveSelf(), e.GetTransform().LocalPosition(),
                      e.GetTransform().LocalRotation(), e.GetTransform().LocalScale()};
    Fields f = Fields::ForLoad(j, path, *this);
    props.Reflect(f);
    f.ReportUnknown(reserved);
    long long layerIndex = 0;
    if (auto it = j.find("layer"); it != j.end()) {
        if (it->is_string()) {
            int layer = LayerIndex(it->get<std::string>());
            if (layer < 0) Problem(path + "/layer", "unknown layer '" + it->get<std::string>() + "'");
            else e.SetLayer(layer);
        } else if (it->is_number_integer() && Fields::ToInteger(*it, 0, Project::LayerCount - 1, layerIndex)) {
            e.SetLayer(static_cast<int>(layerIndex));
        } else if (it->is_number_integer()) {
            Problem(path + "/layer", "expected a layer name or a layer number from 0 to 31, got " + it->dump());
        } else {
            Problem(path + "/layer", "expected a layer name, got " + Fields::Describe(*it));
        }
    }
    if (j.contains("tag") && !Engine::Current().GetProject().HasTag(props.tag)) {
        Problem(path + "/tag", "unknown tag '" + props.tag + "' (tags are listed in project.json)");
    }
    e.SetName(props.name);
    e.SetTag(props.tag);
    e.activeSelf_ = props.active;
    e.GetTransform().SetLocalPosition(props.position);
    e.GetTransform().SetLocalRotation(props.rotation);
    e.GetTransform().SetLocalScale(props.scale);
}

std::unique_ptr<Entity> FileLoader::BuildEntity(const nlohmann::json& j, const std::string& path, size_t depth) {
    if (!j.is_object()) {
        Problem(path, "expected an entity object, got " + Fields::Describe(j));
        return nullptr;
    }
    if (j.contains("template")) return BuildInstance(j, path, depth);

    auto e = std::make_unique<Entity>();
    RegisterId(j, *e, path);
    // The file's own object, not a copy: copying a JSON value recurses once per level of nesting.
    ApplyProps(*e, j, path, {"layer", "id", "components", "children"});
    if (auto it = j.find("components"); it != j.end()) BuildComponents(*e, *it, path + "/components");
    if (auto it = j.find("children"); it != j.end()) BuildChildren(*e, *it, path + "/children", depth);
    return e;
}

void FileLoader::BuildComponents(Entity& e, const nlohmann::json& list, const std::string& path) {
    if (!list.is_array()) {
        Problem(path, "expected a list of components, got " + Fields::Describe(list));
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& cj = list[i];
        const std::string at = path + "/" + std::to_string(i);
        if (!cj.is_object() || !cj.contains("type") || !cj["type"].is_string()) {
            Problem(at, "expected a component object with a \"type\"");
            continue;
        }
        const std::string type = cj["type"].get<std::string>();
        auto c = TypeRegistry::CreateComponent(type);
        if (!c) {
            Problem(at + "/type", "unknown component type '" + type + "'");
            continue;
        }
        if (auto it = cj.find("enabled"); it != cj.end()) {
            if (it->is_boolean()) c->enabled_ = it->get<bool>();
            else Problem(at + "/enabled", "expected true or false, got " + Fields::Describe(*it));
        }
        Component& added = e.AddComponent(std::move(c));
        RegisterId(cj, added, at);
        LoadFields(added, cj, at, {"type", "id", "enabled"});
    }
}

void FileLoader::BuildChildren(Entity& e, const nlohmann::json& list, const std::string& path, size_t parentDepth) {
    if (!list.is_array()) {
        Problem(path, "expected a list of entities, got " + Fields::Describe(list));
        return;
    }
    if (list.empty()) return;
    if (parentDepth + 1 > Assets::MaxChildDepth) {
        Problem(path, "children nest more than " + std::to_string(Assets::MaxChildDepth) + " levels deep");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        auto child = BuildEntity(list[i], path + "/" + std::to_string(i), parentDepth + 1);
        if (!child) continue;
        child->parent_ = &e;
        e.children_.push_back(std::move(child));
    }
}

void FileLoader::AbsorbNested(const LoadError& e, const std::string& path) {
    for (auto& p : e.Problems()) problems_.push_back(p);
    Problem(path, "the referenced asset failed to load");
}

std::unique_ptr<Entity> FileLoader::BuildInstance(const nlohmann::json& j, const std::string& path, size_t depth) {
    const auto& tj = j["template"];
    if (!tj.is_string()) {
        Problem(path + "/template", "expected a template asset path, got " + Fields::Describe(tj));
        return nullptr;
    }
    const std::string key = tj.get<std::string>();
    if (!IsSafeAssetPath(key)) {
        Problem(path + "/template", "'" + key + "' is not a path inside the assets folder");
        return nullptr;
    }
    Entity* templ = nullptr;
    try {
        templ = &assets_.Template(key);
    } catch (const LoadError& e) {
        AbsorbNested(e, path + "/template");
        return nullptr;
    }
    // The copy's tree counts towards this file's depth: every walk over a scene (activation,
    // cloning, destruction) recurses once per level.
    if (depth + TreeHeight(*templ) > Assets::MaxChildDepth) {
        Problem(path + "/template", "'" + key + "' placed here nests children more than " +
                                        std::to_string(Assets::MaxChildDepth) + " levels deep");
        return nullptr;
    }
    RemapTable remap;
    auto e = detail::CloneTree(*templ, remap);
    RegisterId(j, *e, path);
    ApplyProps(*e, j, path, {"layer", "template", "id", "overrides", "children", "attach"});
    if (auto it = j.find("overrides"); it != j.end()) ApplyOverrides(*e, *it, path + "/overrides", key);
    if (auto it = j.find("children"); it != j.end()) BuildChildren(*e, *it, path + "/children", depth);
    if (auto it = j.find("attach"); it != j.end()) Attach(*e, *it, path + "/attach", key, depth);
    return e;
}

// Entities added under a child of a template instance: a sword in a rig's hand, a gun on a chest.
void FileLoader::Attach(Entity& root, const nlohmann::json& list, const std::string& path, const std::string& templ,
                        size_t rootDepth) {
    if (!list.is_array()) {
        Problem(path, "expected a list of {\"target\", \"children\"}, got " + Fields::Describe(list));
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& a = list[i];
        const std::string at = path + "/" + std::to_string(i);
        if (!a.is_object() || !a.contains("target") || !a["target"].is_string() || !a.contains("children")) {
            Problem(at, "expected {\"target\": \"Child/Path\", \"children\": [...]}");
            continue;
        }
        for (auto& [k, v] : a.items())
            if (k != "target" && k != "children") Problem(at + "/" + k, "unknown field '" + k + "'");
        Transform* t = root.GetTransform().Find(a["target"].get<std::string>());
        if (!t) {
            Problem(at + "/target", "no child " + a["target"].dump() + " in template '" + templ + "'");
            continue;
        }
        size_t targetDepth = rootDepth;
        for (const Transform* up = t; up != &root.GetTransform(); up = up->Parent()) ++targetDepth;
        BuildChildren(t->GetEntity(), a["children"], at + "/children", targetDepth);
    }
}

void FileLoader::ApplyOverrides(Entity& root, const nlohmann::json& list, const std::string& path,
                                const std::string& templ) {
    if (!list.is_array()) {
        Problem(path, "expected a list of overrides, got " + Fields::Describe(list));
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        const auto& o = list[i];
        const std::string at = path + "/" + std::to_string(i);
        if (!o.is_object() || !o.contains("fields") || !o["fields"].is_object()) {
            Problem(at, "expected {\"target\", \"component\", \"fields\": {...}}");
            continue;
        }
        for (auto& [k, v] : o.items()) {
            if (k != "target" && k != "component" && k != "fields") Problem(at + "/" + k, "unknown field '" + k + "'");
        }
        Entity* target = &root;
        if (auto it = o.find("target"); it != o.end()) {
            Transform* t = it->is_string() ? root.GetTransform().Find(it->get<std::string>()) : nullptr;
            if (!t) {
                Problem(at + "/target", "no child " + Quoted(*it) + " in template '" + templ + "'");
                continue;
            }
            target = &t->GetEntity();
        }
        if (auto it = o.find("component"); it != o.end()) {
            Component* found = nullptr;
            for (size_t c = 0; c < target->ComponentCount() && it->is_string(); ++c) {
                if (target->ComponentAt(c).TypeName() == it->get<std::string>()) {
                    found = &target->ComponentAt(c);
                    break;
                }
            }
            if (!found) {
                Problem(at + "/component", "no component " + Quoted(*it) + " on '" + target->Name() + "' of template '" + templ + "'");
                continue;
            }
            LoadFields(*found, o["fields"], at + "/fields", {});
        } else {
            ApplyProps(*target, o["fields"], at + "/fields", {"layer"});
        }
    }
}

void FileLoader::ResolveAll() {
    for (auto& fix : fixups_) {
        Object* target = nullptr;
        if (!fix.key.empty() && fix.key[0] == '#') {
            auto it = ids_.find(fix.key.substr(1));
            if (it == ids_.end()) {
                Problem(fix.path, "no object with id '" + fix.key.substr(1) + "' in this file");
                continue;
            }
            target = it->second;
        } else if (!IsSafeAssetPath(fix.key)) {
            Problem(fix.path, "'" + fix.key + "' is neither \"#id\" nor a path inside the assets folder");
            continue;
        } else if (!assets_.Exists(fix.key)) {
            Problem(fix.path, "no asset '" + fix.key + "' (looked for " + DisplayPath(assets_.FileOf(fix.key)) + ")");
            continue;
        } else {
            try {
                target = fix.wantsData ? static_cast<Object*>(&assets_.Data(fix.key))
                                       : static_cast<Object*>(&assets_.Template(fix.key));
            } catch (const LoadError& e) {
                AbsorbNested(e, fix.path);
                continue;
            }
        }
        if (!fix.assign(target)) Problem(fix.path, "'" + fix.key + "' is not a " + fix.expected);
    }
    fixups_.clear();
}

// ---------------------------------------------------------------------------------------------

Assets::Assets(Engine& engine, std::filesystem::path root)
    : engine_(engine), root_(std::move(root)), templateScene_(std::make_unique<Scene>("Templates", -1, false)) {}

Assets::~Assets() = default;

void Assets::Mount(std::string prefix, std::filesystem::path folder) {
    mounts_.emplace_back(std::move(prefix) + "/", std::move(folder));
}

std::filesystem::path Assets::FileOf(std::string_view assetPath) const {
    std::string p(assetPath);
    if (p.size() < 5 || p.compare(p.size() - 5, 5, ".json") != 0) p += ".json";
    for (const auto& [prefix, folder] : mounts_)
        // relative_path(): "pack//etc/x" must not become the absolute "/etc/x".
        if (p.size() > prefix.size() && p.compare(0, prefix.size(), prefix) == 0)
            return folder / std::filesystem::path(p.substr(prefix.size())).relative_path();
    return root_ / p;
}

std::string Assets::Display(std::string_view assetPath) const { return DisplayPath(FileOf(assetPath)); }

bool Assets::Exists(std::string_view assetPath) const {
    std::error_code ec;
    return IsSafeAssetPath(assetPath) && std::filesystem::is_regular_file(FileOf(assetPath), ec);
}

Entity* Assets::LoadTemplate(std::string_view resourcePath) {
    Assets& self = Engine::Current().GetAssets();
    std::string key = "resources/" + std::string(resourcePath);
    if (!self.Exists(key)) return nullptr;
    return &self.Template(key);
}

Entity& Assets::Template(std::string_view assetPath) {
    if (auto it = templates_.find(assetPath); it != templates_.end()) return *it->second;
    if (!IsSafeAssetPath(assetPath)) throw LoadError("'" + std::string(assetPath) + "' is not a path inside the assets folder");
    if (!Exists(assetPath)) throw LoadError(Display(assetPath) + ": no such asset file");
    return LoadTemplateFile(FileOf(assetPath), std::string(assetPath));
}

namespace {
// Counts a file into the chain of files loading one inside the other, and out again.
class Nested {
public:
    Nested(size_t& nesting, const std::filesystem::path& file) : nesting_(nesting) {
        if (nesting_ >= Assets::MaxFileNesting)
            throw LoadError(DisplayPath(file) + ": assets use one another more than " +
                            std::to_string(Assets::MaxFileNesting) + " files deep");
        ++nesting_;
    }
    ~Nested() { --nesting_; }
    Nested(const Nested&) = delete;
    Nested& operator=(const Nested&) = delete;

private:
    size_t& nesting_;
};
} // namespace

Entity& Assets::LoadTemplateFile(const std::filesystem::path& file, const std::string& key) {
    if (std::find(loading_.begin(), loading_.end(), key) != loading_.end()) {
        std::string chain;
        for (auto& k : loading_) chain += k + " -> ";
        throw LoadError(DisplayPath(file) + ": the template contains itself (" + chain + key + ")");
    }
    Nested nested(nesting_, file);
    loading_.push_back(key);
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
        loader.ThrowIfProblems();
    } catch (const nlohmann::json::exception& e) {
        // Every value is type-checked before it is read; this keeps a slip from ending the game.
        throw LoadError(ParserProblem(DisplayPath(file), e));
    }

    Entity& r = templateScene_->AdoptRoot(std::move(root));
    engine_.SetSceneRecursive(r, templateScene_.get());
    templates_[key] = &r;
    CallOnEdited(r);
    return r;
}

DataAsset& Assets::Data(std::string_view assetPath) {
    if (auto it = data_.find(assetPath); it != data_.end()) return *it->second;
    if (!IsSafeAssetPath(assetPath)) throw LoadError("'" + std::string(assetPath) + "' is not a path inside the assets folder");
    if (!Exists(assetPath)) throw LoadError(Display(assetPath) + ": no such asset file");

    const std::string key(assetPath);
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
    DataAsset& d = *asset;
    // Cached before its references resolve, so two assets may refer to each other.
    data_[key] = std::move(asset);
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
        loader.ResolveAll();
    } catch (const nlohmann::json::exception& e) {
        throw LoadError(ParserProblem(Display(assetPath), e));
    }
    loader.ThrowIfProblems();
    for (auto& r : roots) {
        Entity& adopted = scene.AdoptRoot(std::move(r));
        engine_.SetSceneRecursive(adopted, &scene);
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
    for (size_t i = 1; i < src.components_.size(); ++i) {
        const Component& sc = *src.components_[i];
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
        e->children_.push_back(std::move(c));
    }
    return e;
}

std::unique_ptr<Entity> Assets::CloneTree(const Entity& original, RemapTable& remap) {
    ClonePairs pairs;
    auto clone = CloneShape(original, remap, pairs);
    // Authored fields are copied only once every copy exists, so references can be remapped.
    std::vector<void*> gathered;
    for (auto& [from, to] : pairs) {
        gathered.clear();
        Fields gather = Fields::ForGather(gathered);
        const_cast<Component*>(from)->Reflect(gather);
        Fields copy = Fields::ForCopy(gathered, &remap);
        to->Reflect(copy);
    }
    return clone;
}

Entity& Assets::Attach(std::unique_ptr<Entity> clone, Transform* parent) {
    Engine& engine = Engine::Current();
    Entity& e = *clone;
    if (parent) {
        Entity& p = parent->GetEntity();
        e.parent_ = &p;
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

namespace detail {
std::unique_ptr<Entity> CloneTree(const Entity& original, RemapTable& remap) { return Assets::CloneTree(original, remap); }
Entity& AttachClone(std::unique_ptr<Entity> clone, Transform* parent) {
    Entity& e = Assets::Attach(std::move(clone), parent);
    Engine::Current().RefreshActivation(e);
    return e;
}
} // namespace detail

Entity& Instantiate(const Entity& original, Transform* parent) {
    RemapTable remap;
    return detail::AttachClone(Assets::CloneTree(original, remap), parent);
}

Entity& Instantiate(const Entity& original, Vec3 position, Quat rotation, Transform* parent) {
    RemapTable remap;
    Entity& e = Assets::Attach(Assets::CloneTree(original, remap), parent);
    // Placed before it wakes, so its OnCreate already sees where it stands.
    e.GetTransform().SetPositionAndRotation(position, rotation);
    Engine::Current().RefreshActivation(e);
    return e;
}

} // namespace sb
