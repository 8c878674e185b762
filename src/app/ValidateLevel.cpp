#include "app/ValidateLevel.h"

#include "actor/IEnemy.h"
#include "combat/Bomb.h"
#include "core/LayerNames.h"
#include "flow/Level.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/JsonFile.h"
#include "platform/LoadError.h"
#include "platform/Reflect.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <optional>
#include <unordered_set>

namespace sb {

namespace {

// The measures of the checks, in metres.
struct Measures {
    // How far under an enemy's or a bomb's lowest point a floor may lie: enemies are held at the
    // height they are placed at, so one placed in the air never comes down.
    float standGap = 0.25f;
    // The reach walk: cells of this size from the spawn, felt this far above the player's floor;
    // what must be clear above a cell for the player to stand there (it is 1.7 m tall); how far
    // past the next cell a step is felt (a wall face right on a cell centre still stops it).
    float cell = 0.5f, feelHeight = 0.1f, clearHeight = 2.0f, stepMargin = 0.05f;
    // At most this many cells: a floor larger than that is not walked, and nothing is said of reach.
    size_t maxCells = 250000;
};
constexpr Measures M{};

using Paths = std::map<const Entity*, std::string>;

// The JSON path of every entity the level file writes itself; an instance's own children follow
// its template's. Entities built by a template the file uses get their instance's path.
void MapPaths(const Entity& e, const nlohmann::json& j, const std::string& path, Paths& out) {
    out[&e] = path;
    const Transform& t = e.GetTransform();
    const auto it = j.is_object() ? j.find("children") : j.end();
    const size_t own = it != j.end() && it->is_array() ? it->size() : 0;
    const size_t offset = t.ChildCount() >= own ? t.ChildCount() - own : 0;
    for (size_t i = 0; i < t.ChildCount(); ++i) {
        const Entity& child = t.GetChild(i).GetEntity();
        if (i >= offset && i - offset < own)
            MapPaths(child, (*it)[i - offset], path + "/children/" + std::to_string(i - offset), out);
        else
            MapPaths(child, nlohmann::json(), path, out);
    }
}

// The same paths for the copy of the template, walked side by side with it.
void CopyPaths(const Entity& original, const Entity& copy, const Paths& of, Paths& out) {
    if (auto it = of.find(&original); it != of.end()) out[&copy] = it->second;
    const Transform& a = original.GetTransform();
    const Transform& b = copy.GetTransform();
    for (size_t i = 0; i < a.ChildCount() && i < b.ChildCount(); ++i)
        CopyPaths(a.GetChild(i).GetEntity(), b.GetChild(i).GetEntity(), of, out);
}

bool OnLayer(const Entity& e, const char* name) {
    return e.Layer() == Engine::Current().GetProject().NameToLayer(name);
}

// The first thing that stays put under `from`: bodies (characters, bombs, hazards) and triggers
// are passed by. A floor is what is neither a wall nor a hazard.
struct Ground {
    const Entity* entity = nullptr;
    float y = 0;
    bool IsFloor() const {
        return entity && !OnLayer(*entity, LayerNames::ObstacleLayerName) &&
               !OnLayer(*entity, LayerNames::DamageObstacleLayerName);
    }
};

Ground GroundUnder(Vec3 from, float distance) {
    const auto hits = Physics::RaycastAll(from, {0, -1, 0}, distance, ~0u, TriggerInteraction::Ignore);
    for (const RaycastHit& h : hits)
        if (!h.body && h.entity) return {h.entity, h.point.y};
    return {};
}

// Whether a straight line at the feel height meets anything that stays put.
bool Blocked(Vec3 from, Vec3 to) {
    const Vec3 d = to - from;
    const float length = glm::length(d);
    if (length < 1e-6f) return false;
    const auto hits = Physics::RaycastAll(from, d / length, length, ~0u, TriggerInteraction::Ignore);
    for (const RaycastHit& h : hits)
        if (!h.body) return true;
    return false;
}

float Bottom(const Collider& c) {
    const Transform& t = c.GetTransform();
    const Vec3 s = glm::abs(t.WorldScale());
    const float y = t.TransformPoint(c.Center()).y;
    if (const auto* b = dynamic_cast<const BoxCollider*>(&c)) return y - 0.5f * b->size.y * s.y;
    if (const auto* sphere = dynamic_cast<const SphereCollider*>(&c)) return y - sphere->radius * std::max({s.x, s.y, s.z});
    if (const auto* cap = dynamic_cast<const CapsuleCollider*>(&c))
        return y - std::max(0.5f * cap->height * s.y, cap->radius * std::max(s.x, s.z));
    return y;
}

// The lowest point of what an enemy or a bomb stands on the floor with: its body's colliders.
float LowestPoint(const Entity& e) {
    const RigidBody* body = e.GetComponent<RigidBody>();
    float lowest = e.GetTransform().Position().y;
    if (!body || body->SolidColliders().empty()) return lowest;
    lowest = Bottom(*body->SolidColliders().front());
    for (const Collider* c : body->SolidColliders()) lowest = std::min(lowest, Bottom(*c));
    return lowest;
}

// The floor the player can move over from its landing place, at its landing height (the player
// is held at that height once it has landed), walked cell by cell.
class Reach {
public:
    Reach(Vec3 spawn, float floorY) : origin_(spawn.x, floorY + M.feelHeight, spawn.z) { Walk(); }

    bool Complete() const { return complete_; }
    // Whether the player gets next to `p` (a point on the floor, found by its x and z).
    bool Reaches(Vec3 p) const {
        const Vec3 at(p.x, origin_.y, p.z);
        const int cx = static_cast<int>(std::lround((p.x - origin_.x) / M.cell));
        const int cz = static_cast<int>(std::lround((p.z - origin_.z) / M.cell));
        for (int dx = -1; dx <= 1; ++dx)
            for (int dz = -1; dz <= 1; ++dz)
                if (reached_.count(Key(cx + dx, cz + dz)) && !Blocked(Centre(cx + dx, cz + dz), at)) return true;
        return false;
    }

private:
    static long long Key(int x, int z) { return (static_cast<long long>(x) << 32) ^ static_cast<unsigned>(z); }
    Vec3 Centre(int x, int z) const { return origin_ + Vec3(x * M.cell, 0, z * M.cell); }
    // A floor at the player's height with nothing on it up to the player's height (a ray from
    // inside a wall would not feel that wall, so the cell is felt from above).
    bool Free(Vec3 c) const {
        const Ground g = GroundUnder(c + Vec3(0, M.clearHeight, 0), M.clearHeight + 2 * M.feelHeight);
        return g.IsFloor() && g.y <= c.y;
    }
    bool Step(Vec3 from, Vec3 to) const {
        return Free(to) && !Blocked(from, to + glm::normalize(to - from) * M.stepMargin);
    }

    void Walk() {
        std::deque<std::pair<int, int>> open{{0, 0}};
        reached_.insert(Key(0, 0));
        const int steps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        while (!open.empty()) {
            const auto [x, z] = open.front();
            open.pop_front();
            for (const auto& s : steps) {
                const int nx = x + s[0], nz = z + s[1];
                if (reached_.count(Key(nx, nz))) continue;
                if (!Step(Centre(x, z), Centre(nx, nz))) continue;
                if (reached_.size() >= M.maxCells) {
                    complete_ = false;
                    return;
                }
                reached_.insert(Key(nx, nz));
                open.emplace_back(nx, nz);
            }
        }
    }

    Vec3 origin_;
    std::unordered_set<long long> reached_;
    bool complete_ = true;
};

struct Checker {
    const std::string file;
    Paths paths;
    std::vector<std::string>& problems;

    std::string PathOf(const Entity& e) const {
        const auto it = paths.find(&e);
        return it != paths.end() ? it->second : std::string();
    }
    void Say(const std::string& path, const std::string& what) { problems.push_back(file + ": " + path + ": " + what); }

    void Standing(const Entity& e, const std::string& kind, const Reach* reach) {
        const std::string where = PathOf(e) + "/position";
        const std::string name = kind + " '" + e.Name() + "'";
        const Vec3 p = e.GetTransform().Position();
        const float bottom = LowestPoint(e);
        const Ground g = GroundUnder(Vec3(p.x, bottom + 0.5f, p.z), 0.5f + M.standGap);
        if (!g.entity)
            return Say(where, name + " is not on a floor: nothing is under its feet to stand on");
        if (!g.IsFloor()) return Say(where, name + " stands on '" + g.entity->Name() + "', a wall or hazard, not a floor");
        if (reach && reach->Complete() && !reach->Reaches(p))
            Say(where, name + " is outside the arena's walls: the player cannot get to it from the spawn point");
    }
};

size_t LevelComponentIndex(const nlohmann::json& j) {
    const auto it = j.is_object() ? j.find("components") : j.end();
    if (it == j.end() || !it->is_array()) return 0;
    for (size_t i = 0; i < it->size(); ++i)
        if ((*it)[i].is_object() && (*it)[i].value("type", "") == "Level") return i;
    return 0;
}

} // namespace

void CheckLevelForPlay(Engine& engine, const std::string& key, std::vector<std::string>& problems) {
    Assets& assets = engine.GetAssets();
    const Entity& level = assets.Template(key);
    Checker check{assets.Display(key), {}, problems};
    if (!level.GetComponent<Level>())
        return check.Say("/components", "a level needs a Level component on its root entity");
    nlohmann::json json;
    try {
        json = ReadJsonFile(assets.FileOf(key));
    } catch (const LoadError&) {
        // Loaded a moment ago; paths are then left out.
    }
    Paths own;
    MapPaths(level, json, "", own);

    Entity& holder = engine.CreateEntity("LevelCheck");
    Entity& copy = Instantiate(level, &holder.GetTransform());
    CopyPaths(level, copy, own, check.paths);
    const Level& lv = *copy.GetComponent<Level>();
    const std::string levelField = "/components/" + std::to_string(LevelComponentIndex(json)) + "/";

    std::vector<IEnemy*> enemies;
    copy.GetComponentsInChildren<IEnemy>(enemies, false);
    if (enemies.empty())
        check.Say("/children", "no enemy in the level: the exit opens after the last kill, so the level cannot be won");
    if (const Transform* exits = lv.possiblePortalSpawnTransform.Get(); exits && exits->ChildCount() == 0)
        check.Say(levelField + "possiblePortalSpawnTransform",
                  "'" + exits->GetEntity().Name() + "' has no children: a level needs at least one exit candidate");

    std::optional<Reach> reach;
    if (const Transform* spawn = lv.playerSpawnPoint.Get()) {
        const Ground g = GroundUnder(spawn->Position(), 2 * Fields::MaxCoordinate);
        const std::string where = check.PathOf(spawn->GetEntity()) + "/position";
        if (!g.entity)
            check.Say(where, "the player's spawn point is over no floor: the player would fall for ever");
        else if (!g.IsFloor())
            check.Say(where, "the player's spawn point is over '" + g.entity->Name() + "', a wall or hazard, not a floor");
        else
            reach.emplace(spawn->Position(), g.y);
    }
    for (IEnemy* e : enemies) check.Standing(e->Transform().GetEntity(), "enemy", reach ? &*reach : nullptr);
    std::vector<Bomb*> bombs;
    copy.GetComponentsInChildren<Bomb>(bombs, false);
    for (Bomb* b : bombs) check.Standing(b->GetEntity(), "bomb", reach ? &*reach : nullptr);

    // Parked at once, so the next level checked meets none of this one's colliders.
    holder.SetActive(false);
    engine.Destroy(holder);
}

} // namespace sb
