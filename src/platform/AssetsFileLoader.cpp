/*
 * Turns one asset file's JSON into an entity tree and then connects the references in it.
 * BuildEntity recurses through components and children, and hands an object with a "template" key
 * to BuildInstance, which clones the loaded template and lays the file's own changes over the
 * copy. Ids go into ids_ along the way, and references can be parked in fixups_ through Defer.
 * ResolveAll has to come after the building, since an "#id" may name an object further down the
 * file. Mistakes collect in problems_ while the work goes on, so a finished tree counts only once
 * ThrowIfProblems has passed.
 */
#include "platform/AssetsFileLoader.h"

#include "platform/Scene.h"
#include "platform/TypeRegistry.h"

#include <algorithm>

namespace sb {

namespace {

// Fields an entity carries itself (besides its layer, which is looked up by name).
struct EntityProps {
    // ApplyProps fills this struct by position, so the order of the members is part of its
    // contract: swapping name and tag, or position and scale, would still compile and mix up the
    // values.
    std::string name;
    std::string tag;
    bool active = true;
    Vec3 position{0};
    Quat rotation{1, 0, 0, 0};
    Vec3 scale{1};

    // The checks follow the reads, so they judge the values about to be written to the entity,
    // including those ApplyProps took from the entity itself.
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
        // The limit in the message is typed by hand, so a change to Fields::MaxCoordinate has to
        // be carried over to it.
        f.Require(scale.x <= Fields::MaxCoordinate && scale.y <= Fields::MaxCoordinate && scale.z <= Fields::MaxCoordinate,
                  "scale", "must be at most 100000 on every axis");
    }
};

// How many levels of children lie below `root` (0 for a lone entity). Walks with a list rather
// than recursion: it measures trees before they are known to be shallow.
size_t TreeHeight(const Entity& root) {
    size_t height = 0;
    // Each entry pairs a transform with its distance from the root. A root with one child and one
    // grandchild yields 0, 1 and 2, so the height is 2.
    std::vector<std::pair<const Transform*, size_t>> open{{&root.GetTransform(), 0}};
    while (!open.empty()) {
        // Taken by value, because pop_back ends the life of the entry and a reference to it would
        // dangle.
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

} // namespace

// Looks at the text alone, without touching the disk. Parts are compared whole:
// "data/../templates/Player" is refused although it would end up inside the folder, while a name
// such as "v1..2" passes.
bool IsSafeAssetPath(std::string_view key) {
    if (key.empty() || key.front() == '/' || key.find('\\') != std::string_view::npos) return false;
    std::filesystem::path p{std::string(key)};
    return std::none_of(p.begin(), p.end(), [](const auto& part) { return part == ".."; });
}

// Notes the object's address for ResolveAll, so the object must outlive that call. Handing its
// unique_ptr on to a parent is fine, since the object itself does not move.
void FileLoader::RegisterId(const nlohmann::json& j, Object& o, const std::string& path) {
    auto it = j.find("id");
    if (it == j.end()) return;
    if (!it->is_string() || it->get<std::string>().empty()) {
        Problem(path + "/id", "expected a non-empty id string");
        return;
    }
    // emplace leaves an existing entry alone, so with a duplicate the first holder keeps the id
    // and references go to it.
    if (!ids_.emplace(it->get<std::string>(), &o).second) {
        Problem(path + "/id", "duplicate id '" + it->get<std::string>() + "'");
    }
}

void FileLoader::ApplyProps(Entity& e, const nlohmann::json& j, const std::string& path,
                            std::initializer_list<std::string_view> reserved) {
    // Starts from what the entity holds now. For a template instance or an override these are the
    // copied values, so the file only has to name what differs.
    EntityProps props{e.Name(), e.Tag(), e.ActiveSelf(), e.GetTransform().LocalPosition(),
                      e.GetTransform().LocalRotation(), e.GetTransform().LocalScale()};
    Fields f = Fields::ForLoad(j, path, *this);
    props.Reflect(f);
    f.ReportUnknown(reserved);
    long long layerIndex = 0;
    if (auto it = j.find("layer"); it != j.end()) {
        // Three outcomes for a number: 3 sets the layer, 40 is an integer but fails the range test
        // and gets the range message, and 2.5 is no integer and falls through to the last branch.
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
    // Tested only when this object sets a tag; one that came with the entity or its template is
    // not questioned again here.
    if (j.contains("tag") && !Engine::Current().GetProject().HasTag(props.tag)) {
        Problem(path + "/tag", "unknown tag '" + props.tag + "' (tags are listed in project.json)");
    }
    e.SetName(props.name);
    e.SetTag(props.tag);
    // Writes the flag directly, so nothing wakes while the tree is still half built.
    e.activeSelf_ = props.active;
    e.GetTransform().SetLocalPosition(props.position);
    e.GetTransform().SetLocalRotation(props.rotation);
    e.GetTransform().SetLocalScale(props.scale);
}

// Returns null after reporting a problem when nothing usable could be built; BuildChildren skips
// such an entry and carries on with its siblings.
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
        // Set before AddComponent, so the component joins the entity already in its authored
        // state.
        if (auto it = cj.find("enabled"); it != cj.end()) {
            if (it->is_boolean()) c->enabled_ = it->get<bool>();
            else Problem(at + "/enabled", "expected true or false, got " + Fields::Describe(*it));
        }
        // The move leaves c empty, so the id and the fields go through the returned reference.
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
    // Comes before the depth check, so an empty list on an entity at the deepest level is no
    // problem.
    if (list.empty()) return;
    // With a limit of 128, a parent at depth 127 may still have children, which land at 128; a
    // parent at 128 may not.
    if (parentDepth + 1 > Assets::MaxChildDepth) {
        Problem(path, "children nest more than " + std::to_string(Assets::MaxChildDepth) + " levels deep");
        return;
    }
    for (size_t i = 0; i < list.size(); ++i) {
        auto child = BuildEntity(list[i], path + "/" + std::to_string(i), parentDepth + 1);
        if (!child) continue;
        // The parent is set before ParentChanged so the transform sees the new one. The child goes
        // behind those already there, so an instance keeps its template's children first.
        child->parent_ = &e;
        child->GetTransform().ParentChanged();
        e.children_.push_back(std::move(child));
    }
}

// The nested loader's messages already begin with their own file's name and are taken over
// unchanged. The extra line marks the spot in this file that led there.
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
        // For example, a template of height 28 fits at depth 100, while one of height 29 does not.
        Problem(path + "/template", "'" + key + "' placed here nests children more than " +
                                        std::to_string(Assets::MaxChildDepth) + " levels deep");
        return nullptr;
    }
    RemapTable remap;
    auto e = detail::CloneTree(*templ, remap);
    RegisterId(j, *e, path);
    // "components" is missing from the reserved keys, so an instance that lists it gets an
    // unknown-field problem; a template's components are changed through "overrides".
    ApplyProps(*e, j, path, {"layer", "template", "id", "overrides", "children", "attach"});
    // The order of these steps decides what a target path can find. Overrides see only what the
    // template brought, while attach runs after the instance's own children were added and can
    // reach those too.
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
        // An unknown key is reported, but the rest of the entry is still applied, so its other
        // mistakes show up in the same run.
        for (auto& [k, v] : a.items())
            if (k != "target" && k != "children") Problem(at + "/" + k, "unknown field '" + k + "'");
        Transform* t = root.GetTransform().Find(a["target"].get<std::string>());
        if (!t) {
            Problem(at + "/target", "no child " + a["target"].dump() + " in template '" + templ + "'");
            continue;
        }
        // Counts the steps from the target up to the instance's root. For "Arm/Hand" in an
        // instance at depth 2 this gives 4, so the attached entities land at depth 5.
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
        // Without "target" the override is for the instance's root, and without "component" for
        // the entity's own fields.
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
            // A "component" that is not a string stops the loop at once and ends in the same
            // message as an unknown name. Otherwise the first component of that type gets the
            // fields.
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
            // "layer" is reserved because ApplyProps reads it itself, outside the reflected
            // fields; without this it would be reported as unknown.
            ApplyProps(*target, o["fields"], at + "/fields", {"layer"});
        }
    }
}

// Handles each parked reference on its own: one that fails is reported and skipped, and the rest
// are still resolved.
void FileLoader::ResolveAll() {
    for (auto& fix : fixups_) {
        Object* target = nullptr;
        if (!fix.key.empty() && fix.key[0] == '#') {
            // "#door" is looked up as "door". A bare "#" finds nothing, since RegisterId refuses
            // empty ids.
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
            // Asking first lets a missing file be reported at the reference, with the place
            // searched, instead of as a nested load failure.
            Problem(fix.path, "no asset '" + fix.key + "' (looked for " + DisplayPath(assets_.FileOf(fix.key)) + ")");
            continue;
        } else {
            try {
                // Both casts go to Object* because the two branches of ?: need a common type.
                target = fix.wantsData ? static_cast<Object*>(&assets_.Data(fix.key))
                                       : static_cast<Object*>(&assets_.Template(fix.key));
            } catch (const LoadError& e) {
                AbsorbNested(e, fix.path);
                continue;
            }
        }
        // assign answers false when the object found is not of the type the field expects.
        if (!fix.assign(target)) Problem(fix.path, "'" + fix.key + "' is not a " + fix.expected);
    }
    // Emptied so that another call does not assign or report the same references twice; problems_
    // is kept for ThrowIfProblems.
    fixups_.clear();
}

} // namespace sb
