/*
 * Holds the project's layers, tags, time limits, gravity and scene list, and answers layer and tag
 * queries on them. Loading starts from the built-in defaults and overwrites them one key at a time
 * through a reader that notes a wrong value instead of stopping. Checks that span settings run
 * after the last key. If anything was noted, the load throws the full list, so a caller gets a
 * complete Project or none.
 */
#include "platform/Project.h"

#include "platform/JsonFile.h"
#include "platform/LoadError.h"
#include "platform/Reflect.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace sb {

namespace {

// A setting's value in a message: numbers as written, anything else by its kind (never a dump of
// a nested value, which would recurse once per level).
std::string Shown(const nlohmann::json& v) {
    if (v.is_number()) return v.dump();
    if (v.is_array() && v.size() == 3 && std::all_of(v.begin(), v.end(), [](auto& e) { return e.is_number(); }))
        return v.dump();
    return Fields::Describe(v);
}

// Six significant digits hide float rounding: 0.02f widened to double is about 0.01999999955, yet
// prints as 0.02.
std::string Shown(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", seconds);
    return text;
}

// The position is the layer number: "IgnoreRays" is 2 and "Water" is 4. Layers 12 to 31 have no
// entry and stay unnamed.
constexpr const char* DefaultLayers[] = {"Default", "TransparentFX", "IgnoreRays", "", "Water", "UI", "", "",
                                         "Ragdoll", "Character", "Obstacle", "DamageObstacle"};
} // namespace

Project::Project() {
    // The masks have no initialiser of their own, so they must be filled here. With all bits set,
    // each layer starts out colliding with all 32.
    collisionMask_.fill(0xFFFFFFFFu);
    for (size_t i = 0; i < std::size(DefaultLayers); ++i) layers_[i] = DefaultLayers[i];
    tags = {"Untagged", "Player", "MainCamera", "Respawn", "Finish", "EditorOnly", "GameController"};
}

// Scans from layer 0, so the lowest number wins if a name occurs twice. Unnamed layers hold an
// empty string, and without the first check an empty name would match one of them.
int Project::NameToLayer(std::string_view name) const {
    if (name.empty()) return -1;
    for (int i = 0; i < LayerCount; ++i)
        if (layers_[static_cast<size_t>(i)] == name) return i;
    return -1;
}

std::string_view Project::LayerToName(int layer) const {
    if (layer < 0 || layer >= LayerCount) return {};
    return layers_[static_cast<size_t>(layer)];
}

// Unknown names are skipped without a report, and if none is known the mask is 0. With the default
// layers, {"Default", "Water"} gives 1 | 16 = 17.
uint32_t Project::GetMask(std::initializer_list<std::string_view> names) const {
    uint32_t mask = 0;
    for (auto n : names) {
        int l = NameToLayer(n);
        if (l >= 0) mask |= 1u << l;
    }
    return mask;
}

bool Project::LayersCollide(int a, int b) const {
    if (a < 0 || b < 0 || a >= LayerCount || b >= LayerCount) return false;
    return (collisionMask_[static_cast<size_t>(a)] >> b) & 1u;
}

// Both layers must be from 0 to 31, since they serve directly as index and shift. Both rows are
// written because LayersCollide reads only the row of its first argument: (4, 9, false) clears bit
// 9 of row 4 and bit 4 of row 9.
void Project::SetLayersCollide(int a, int b, bool collide) {
    auto set = [&](int x, int y) {
        auto& m = collisionMask_[static_cast<size_t>(x)];
        m = collide ? (m | (1u << y)) : (m & ~(1u << y));
    };
    set(a, b);
    set(b, a);
}

bool Project::HasTag(std::string_view tag) const {
    for (auto& t : tags)
        if (t == tag) return true;
    return false;
}

// A LoadError from reading or from FromJson passes through untouched and keeps its list of
// problems; only an exception of the JSON library is converted.
Project Project::Load(const std::filesystem::path& file) {
    const nlohmann::json j = ReadJsonFile(file);
    try {
        return FromJson(j, DisplayPath(file));
    } catch (const nlohmann::json::exception& e) {
        // Every value is type-checked before it is read; this keeps a slip from ending the game.
        throw LoadError(DisplayPath(file) + ": cannot be read: " + e.what());
    }
}

namespace {

using Problems = std::vector<std::string>;
using Json = nlohmann::json;

// Each reader checks one setting's value; a wrong one is a problem, and the default stays.
struct SettingsReader {
    const std::string& name;
    Problems& problems;
    Project& p;
    // Set only once a value was accepted, so CrossChecks can tell a file's setting from a default.
    bool stepWritten = false, frameTimeWritten = false;

    void Problem(const std::string& path, const std::string& what) { problems.push_back(name + ": " + path + ": " + what); }

    // Names go to the layer numbers by position.
    std::optional<std::array<std::string, Project::LayerCount>> Layers(const Json& value) {
        if (!value.is_array() || value.size() > Project::LayerCount) {
            Problem("/layers", "expected a list of at most 32 layer names");
            return std::nullopt;
        }
        // Starts blank rather than from the defaults: a file that lists three names leaves layers
        // 3 to 31 unnamed.
        std::array<std::string, Project::LayerCount> names;
        for (size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_string()) Problem("/layers/" + std::to_string(i), "expected a layer name");
            else names[i] = value[i].get<std::string>();
        }
        return names;
    }

    void IgnoredPairs(const Json& value) {
        if (!value.is_array()) return Problem("/layerCollisionsIgnored", "expected a list of [layer, layer] pairs");
        for (size_t i = 0; i < value.size(); ++i) {
            const auto& pair = value[i];
            const std::string at = "/layerCollisionsIgnored/" + std::to_string(i);
            if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
                Problem(at, "expected a pair of layer names");
                continue;
            }
            int a = p.NameToLayer(pair[0].get<std::string>());
            int b = p.NameToLayer(pair[1].get<std::string>());
            if (a < 0) Problem(at + "/0", "unknown layer '" + pair[0].get<std::string>() + "'");
            if (b < 0) Problem(at + "/1", "unknown layer '" + pair[1].get<std::string>() + "'");
            // A -1 must not reach SetLayersCollide, which would use it as an index and a shift.
            if (a >= 0 && b >= 0) p.SetLayersCollide(a, b, false);
        }
    }

    void Tags(const Json& value) {
        if (!value.is_array()) return Problem("/tags", "expected a list of tag names");
        // The file's list replaces the default tags instead of adding to them; "Untagged" is put
        // back in front if the file left it out.
        p.tags.clear();
        for (auto& t : value) {
            if (t.is_string()) p.tags.push_back(t.get<std::string>());
            else Problem("/tags", "expected tag names");
        }
        if (!p.HasTag("Untagged")) p.tags.insert(p.tags.begin(), "Untagged");
    }

    void PhysicsStep(const Json& value) {
        // Compared as the float the engine keeps: 1e-50 is 0 there, and 0.001 is 0.001f.
        float step = 0;
        if (!Fields::ToFloat(value, step) || !(step >= Project::MinPhysicsStep && step <= Project::MaxPhysicsStep))
            return Problem("/physicsStep", "expected a number of seconds from 0.001 to 0.1, got " + Shown(value));
        p.physicsStep = step;
        stepWritten = true;
    }

    void MaxFrameTime(const Json& value) {
        // Checked against the step once every setting is read: the file may give them in any order.
        float seconds = 0;
        if (!Fields::ToFloat(value, seconds) || !(seconds > 0 && seconds <= Project::MaxMaxFrameTime))
            return Problem("/maxFrameTime", "expected a number of seconds up to 1, got " + Shown(value));
        p.maxFrameTime = seconds;
        frameTimeWritten = true;
    }

    void Gravity(const Json& value) {
        if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
            !value[2].is_number())
            return Problem("/gravity", "expected a list of 3 numbers");
        double length = 0;
        for (size_t i = 0; i < 3; ++i) length += value[i].get<double>() * value[i].get<double>();
        // The negated comparison makes NaN fail too, and a component such as 1e200 squares to
        // infinity and is refused. [0, -9.81, 0] sums to 96.2361, so its length is 9.81.
        if (!(std::sqrt(length) <= Project::MaxGravity))
            return Problem("/gravity", "expected an acceleration of at most 1000 m/s², got " + Shown(value));
        // Nothing is written until the whole vector has passed, so gravity is never half replaced.
        for (size_t i = 0; i < 3; ++i) p.gravity[i] = value[i].get<float>();
    }

    void Scenes(const Json& value) {
        if (!value.is_array()) return Problem("/scenes", "expected a list of scene asset paths");
        for (size_t i = 0; i < value.size(); ++i) {
            if (!value[i].is_string()) Problem("/scenes/" + std::to_string(i), "expected a scene asset path");
            else p.scenes.push_back(value[i].get<std::string>());
        }
    }

    void CrossChecks() {
        // A value written alone is compared with the other's default: a maxFrameTime of 0.01 fails
        // against the default step of 0.02 and is reported at /maxFrameTime.
        if ((stepWritten || frameTimeWritten) && p.maxFrameTime < p.physicsStep)
            Problem(frameTimeWritten ? "/maxFrameTime" : "/physicsStep",
                    "maxFrameTime (" + Shown(p.maxFrameTime) + ") must be at least physicsStep (" + Shown(p.physicsStep) +
                        ")");
        // IgnoreRaysLayer finds this layer by name and would return -1 without it.
        if (p.NameToLayer("IgnoreRays") < 0) Problem("/layers", "the layer 'IgnoreRays' is missing");
    }
};

} // namespace

Project Project::FromJson(const nlohmann::json& j, const std::string& name) {
    if (!j.is_object()) throw LoadError(name + ": expected an object at the top");
    Project p;
    Problems problems;
    SettingsReader read{name, problems, p};
    for (auto& [key, value] : j.items()) {
        if (key == "layers") {
            // The names are handed back because layers_ is private and the reader cannot assign
            // it. An empty optional leaves the layers as they were.
            if (auto names = read.Layers(value)) p.layers_ = std::move(*names);
        } else if (key == "layerCollisionsIgnored") {
            read.IgnoredPairs(value);
        } else if (key == "tags") {
            read.Tags(value);
        } else if (key == "physicsStep") {
            read.PhysicsStep(value);
        } else if (key == "maxFrameTime") {
            read.MaxFrameTime(value);
        } else if (key == "gravity") {
            read.Gravity(value);
        } else if (key == "raysHitTriggers") {
            if (!value.is_boolean()) read.Problem("/raysHitTriggers", "expected true or false");
            else p.raysHitTriggers = value.get<bool>();
        } else if (key == "scenes") {
            read.Scenes(value);
        } else {
            // A misspelt key is an error; otherwise the default would stay in force unnoticed.
            read.Problem("/" + key, "unknown setting");
        }
    }
    read.CrossChecks();
    if (!problems.empty()) throw LoadError(problems);
    return p;
}

} // namespace sb
