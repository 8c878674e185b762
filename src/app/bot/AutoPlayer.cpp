#include "app/bot/AutoPlayer.h"

#include "actor/HealthComponent.h"
#include "actor/IDamagedObject.h"
#include "actor/IEnemy.h"
#include "combat/BulletBase.h"
#include "combat/Enemy.h"
#include "combat/EnemyTargetingController.h"
#include "combat/GunBase.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/LayerNames.h"
#include "flow/Level.h"
#include "flow/LevelController.h"
#include "flow/LevelManager.h"
#include "flow/Portal.h"
#include "periphery/PingPongMover.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Time.h"
#include "platform/input/Pointer.h"
#include "platform/input/Screen.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/physics/RigidBody.h"
#include "platform/ui/Button.h"
#include "platform/ui/UiRect.h"
#include "player/InputController.h"
#include "player/Player.h"
#include "player/PlayerMovementController.h"
#include "presentation/TimeController.h"
#include "presentation/TimeSettings.h"
#include "ui/EndingScreen.h"
#include "ui/MainMenuScreen.h"
#include "ui/ResultScreen.h"
#include "ui/ScreenBase.h"
#include "ui/ScreensManager.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace sb {

namespace {

// Heights of the rays: the player's middle ray, and the rays' reach.
constexpr float RayHeight = 0.95f;
constexpr float RayReach = 40;
// The player's capsule, and the margins the bot keeps.
constexpr float BodyRadius = 0.35f;
constexpr float BulletMargin = 0.3f;
constexpr float HazardMargin = 0.5f;
// The strike zone sits a quarter metre ahead of the body and reaches 0.75 m; an enemy's bones
// reach a little past its axis. The bot counts a strike only well inside that.
constexpr float StrikeAhead = 0.25f;
constexpr float StrikeReach = 0.8f;
// How far past its target a dash should end, and how close to the exit's middle it must pass.
constexpr float Overshoot = 2.0f;
constexpr float PortalReach = 0.8f;
// Game seconds the player stands after a dash before the next one can start: time eases back
// into slow motion and the finger needs a moment.
constexpr float StandAfterDash = 0.4f;
constexpr float ClearanceCap = 1.0f;
// The sample at which an enemy is struck, for one never struck.
constexpr int Never = 1 << 30;
// How far short of its axis the rays meet an enemy's bones, at the least.
constexpr float BoneDepth = 0.1f;
// How much a seed may tip a dash's score: less than any danger weighs, about what separates
// near-equal dashes.
constexpr float JitterSpan = 240;
// How much farther than its reach the bot counts a swordsman's blade: the model walks the body
// in physics steps where the game looks every frame, and a strike the model lands a couple of
// centimetres before the blade's is lost as often as not.
constexpr float BladeMargin = 0.15f;
// How far before a wall a dash turns off it, at the most: the rays' reach for a rebound and how
// far ahead of the body they start, with room to spare.
constexpr float ReboundReach = 1.0f;
// What rounding in a bound on distances can hide, with room to spare.
constexpr float MeetSlack = 0.05f;

const AutoPlayer* current = nullptr;

Vec2 Flat(Vec3 v) { return Vec2(v.x, v.z); }

Vec2 Rotate(Vec2 v, float radians) {
    const float c = std::cos(radians), s = std::sin(radians);
    return Vec2(c * v.x - s * v.y, s * v.x + c * v.y);
}

uint32_t MaskOf(std::initializer_list<const char*> names) {
    uint32_t mask = 0;
    for (const char* n : names) {
        const int layer = Engine::Current().GetProject().NameToLayer(n);
        if (layer >= 0) mask |= 1u << layer;
    }
    return mask;
}

Vec2 VelocityOf(const Entity& e) {
    const RigidBody* body = e.GetComponentInParent<RigidBody>();
    return body ? Flat(body->Velocity()) : Vec2(0);
}

float FlatRadius(const Collider& c) {
    const Vec3 scale = c.GetTransform().WorldScale();
    if (auto* box = dynamic_cast<const BoxCollider*>(&c))
        return 0.5f * glm::length(Vec2(box->size.x * scale.x, box->size.z * scale.z));
    if (auto* sphere = dynamic_cast<const SphereCollider*>(&c)) return sphere->radius * std::max(scale.x, scale.z);
    if (auto* capsule = dynamic_cast<const CapsuleCollider*>(&c)) return capsule->radius * std::max(scale.x, scale.z);
    return 0.5f;
}

} // namespace

AutoPlayer::AutoPlayer(Engine& engine, uint32_t seed) : engine_(engine), seed_(seed) {
    current = this;
    samples_.reserve(512);
    enemies_.reserve(32);
    blockers_.reserve(32);
    threats_.reserve(128);
    planes_.reserve(16);
    targets_.reserve(32);
    buttons_.reserve(8);
    colliders_.reserve(64);
    endTerms_.reserve(64);
    levelStarted_ = EventsManager::Instance().Listen(EventKeys::GameLevelStarted, *this);
}

AutoPlayer::~AutoPlayer() {
    if (current == this) current = nullptr;
}

const AutoPlayer* AutoPlayer::Current() { return current; }

void AutoPlayer::Step() {
    if (!manager_)
        if (LevelManager* m = LevelManager::Instance()) {
            manager_ = Ref<LevelManager>(*m);
            // A lost level: the next attempt plays another plan.
            levelEnd_ = m->OnLevelEnd.Listen([this](bool isWin) {
                if (isWin) return;
                ++losses_;
                ++seed_;
            });
        }
    if (gesture_.kind != Gesture::Kind::None) {
        StepGesture();
        return;
    }
    if (waitFrames_ > 0) {
        --waitFrames_;
        return;
    }
    ScreensManager* screens = ScreensManager::Instance();
    ScreenBase* shown = screens ? screens->CurrentScreen() : nullptr;
    if (!shown || !shown->GetEntity().ActiveInHierarchy()) return;
    if (dynamic_cast<MainMenuScreen*>(shown) || dynamic_cast<ResultScreen*>(shown) || dynamic_cast<EndingScreen*>(shown)) {
        StepScreens(*shown);
        return;
    }
    LevelController* controller = LevelManager::CurrentController();
    Level* level = controller ? dynamic_cast<Level*>(controller->CurrentLevel()) : nullptr;
    Player* player = controller ? controller->Player() : nullptr;
    if (level && player) StepBattle(*level, *player);
}

void AutoPlayer::StepScreens(ScreenBase& shown) {
    buttons_.clear();
    shown.GetEntity().GetComponentsInChildren<Button>(buttons_);
    for (Button* b : buttons_) {
        const UiRect* rect = b->GetEntity().GetComponent<UiRect>();
        if (!b->IsInteractable() || !rect) continue;
        Click(rect->ScreenRect().Center());
        return;
    }
}

void AutoPlayer::Click(Vec2 at) {
    gesture_ = Gesture{Gesture::Kind::Click, at, at, 0};
    StepGesture();
}

void AutoPlayer::StepGesture() {
    Gesture& g = gesture_;
    switch (g.kind) {
    case Gesture::Kind::Click:
        if (g.frame == 0) Pointer::Press(g.from);
        else {
            Pointer::Release();
            g.kind = Gesture::Kind::None;
            waitFrames_ = 20; // the next screen comes up
        }
        break;
    case Gesture::Kind::Pull:
        // Down, across, held for a frame so the aim samples the end, then up.
        if (g.frame == 0) Pointer::Press(g.from);
        else if (g.frame == 1) Pointer::Move(g.to);
        else if (g.frame == 3) {
            Pointer::Release();
            g.kind = Gesture::Kind::None;
            pendingDash_ = 1;
            ++dashes_;
        }
        break;
    case Gesture::Kind::None: break;
    }
    ++g.frame;
}

void AutoPlayer::EnterLevel(Level& level, Player& player) {
    level_ = Ref<Level>(level);
    wallMask_ = MaskOf({LayerNames::ObstacleLayerName});
    if (const PlayerMovementController* m = player.GetMovementController())
        model_ = DashModel::From(*m, engine_.GetProject().physicsStep);
    for (int i = 0; i < StrengthSteps; ++i) openDistance_[i] = model_.OpenDistance(StrengthAt(i));
    pullPixels_ = 300;
    for (size_t s = 0; s < engine_.Scenes().SceneCount(); ++s) {
        const Scene& scene = engine_.Scenes().GetSceneAt(s);
        for (size_t r = 0; r < scene.RootCount(); ++r)
            if (InputController* input = scene.Root(r).GetComponentInChildren<InputController>()) {
                pullPixels_ = input->maxAimingMagnitude;
                break;
            }
    }
    // Hazards: anything on the damaging layer hurts at a touch.
    hazards_.clear();
    colliders_.clear();
    level.GetEntity().GetComponentsInChildren<Collider>(colliders_);
    const int hazardLayer = engine_.GetProject().NameToLayer(LayerNames::DamageObstacleLayerName);
    for (Collider* c : colliders_)
        if (c->GetEntity().Layer() == hazardLayer)
            hazards_.push_back({Vec2(0), Vec2(0), FlatRadius(*c), Ref<Entity>(c->GetEntity())});
    hazardStep_ = model_.physicsStep;
    hazardPaths_.assign(hazards_.size() * HazardSteps, Vec2(0));
    portalFrames_ = 0;
}

float AutoPlayer::StrengthFor(float distance) const {
    for (int i = 0; i < StrengthSteps; ++i)
        if (openDistance_[i] >= distance) return StrengthAt(i);
    return 1;
}

void AutoPlayer::StepBattle(Level& level, Player& player) {
    if (level_.Get() != &level) EnterLevel(level, player);
    const HealthComponent* health = player.GetHealthComponent();
    PlayerMovementController* movement = player.GetMovementController();
    if (!health || !health->IsAlive() || !movement) return;
    if (startedLevel_.Get() != &level) return; // still dropping in
    if (movement->IsMoving()) {
        pendingDash_ = 0;
        return;
    }
    if (pendingDash_ > 0 && pendingDash_++ < 10) return; // released, the dash starts at once
    pendingDash_ = 0;

    const TimeController* time = level.TimeController();
    const bool openExit = level.CurrentPortal() != nullptr;
    const Vec2 at = Flat(player.GetTransform().Position());
    Gather(level, player);
    if (openExit) {
        if (++portalFrames_ < 30) return; // the exit grows in
    } else {
        const TimeSettings* settings = time ? time->timeSettings.Get() : nullptr;
        const float slowed = settings ? settings->frozenTimeScale + 0.01f : 0.11f;
        // A person acts once time has slowed; sooner only to get out of a bullet's way.
        if (Time::TimeScale() > slowed && !ThreatenedStanding(at)) return;
    }
    if (std::optional<Move> move = Plan(at)) Pull(*move);
}

void AutoPlayer::Gather(Level& level, Player& player) {
    const Vec2 at = Flat(player.GetTransform().Position());
    feetY_ = player.GetTransform().Position().y;
    rayY_ = feetY_ + RayHeight;
    enemies_.clear();
    threats_.clear();
    for (const Ref<IEnemy>& ref : level.Enemies()) {
        IEnemy* e = ref.Get();
        if (!e) continue;
        if (e->IsAlive()) {
            Entity& entity = e->Transform().GetEntity();
            enemies_.push_back({Flat(e->Transform().Position()), VelocityOf(entity), BodyRadius, Ref<Entity>(entity)});
        }
        // Shots fired by an enemy fly on after it has fallen.
        if (const Enemy* enemy = dynamic_cast<const Enemy*>(e))
            for (const Ref<IBullet>& b : enemy->OwnedBullets()) {
                const BulletBase* bullet = dynamic_cast<const BulletBase*>(b.Get());
                if (!bullet || !bullet->InFlight() || !bullet->IsActiveAndEnabled()) continue;
                const Transform& t = bullet->GetTransform();
                const Vec3 forward = t.Forward();
                const Vec2 flat = Flat(forward);
                if (glm::length(flat) < 1e-4f || bullet->speed <= 0) continue;
                float radius = 0.2f;
                if (const SphereCollider* s = bullet->GetEntity().GetComponent<SphereCollider>())
                    radius = s->radius * t.WorldScale().x;
                float until = 10;
                auto hits = Physics::RaycastAll(t.Position(), forward, bullet->speed * until, bullet->destroyingLayers.value,
                                                TriggerInteraction::Ignore);
                if (!hits.empty()) until = hits.front().distance / bullet->speed;
                threats_.push_back({Flat(t.Position()), flat * bullet->speed, radius, until});
            }
    }
    std::sort(enemies_.begin(), enemies_.end(), [at](const Mover& a, const Mover& b) {
        return glm::length(a.position - at) < glm::length(b.position - at);
    });
    // The guns of the living, as they stand now.
    guns_.clear();
    swords_.clear();
    for (size_t i = 0; i < enemies_.size(); ++i) {
        const Entity* entity = enemies_[i].entity.Get();
        const Enemy* enemy = entity ? entity->GetComponent<Enemy>() : nullptr;
        if (std::optional<GunModel> gun = enemy ? GunModel::From(*enemy) : std::nullopt) {
            gun->enemy = static_cast<int>(i);
            guns_.push_back(*gun);
        }
        if (i < 32) swordOf_[i] = -1;
        if (std::optional<SwordModel> sword = enemy ? SwordModel::From(*enemy) : std::nullopt) {
            sword->enemy = static_cast<int>(i);
            if (i < 32 && swords_.size() < MaxSwords) swordOf_[i] = static_cast<int>(swords_.size());
            swords_.push_back(*sword);
        }
    }
    for (Mover& h : hazards_)
        if (Entity* e = h.entity.Get()) {
            h.position = Flat(e->GetTransform().Position());
            h.velocity = e->ActiveInHierarchy() ? VelocityOf(*e) : Vec2(0);
        }
    ForeseeHazards();
    // Bombs and other breakables stand in the way of a dash.
    blockers_.clear();
    const LevelController* controller = LevelManager::CurrentController();
    if (controller)
        for (const Ref<IDamagedObject>& ref : controller->DamagedObjects()) {
            IDamagedObject* d = ref.Get();
            if (!d) continue;
            Entity& e = d->Owner().GetEntity();
            if (!e.ActiveInHierarchy() || e.GetComponentInParent<IEnemy>()) continue;
            if (const HealthComponent* h = dynamic_cast<const HealthComponent*>(d); h && !h->IsAlive()) continue;
            float radius = 0.5f;
            if (const SphereCollider* s = e.GetComponent<SphereCollider>()) radius = FlatRadius(*s);
            blockers_.push_back({Flat(e.GetTransform().Position()), Vec2(0), radius, Ref<Entity>(e)});
        }
}

// A hazard on a back-and-forth mover goes where the mover's own rule puts it; any other keeps
// the velocity it has.
void AutoPlayer::ForeseeHazards() {
    for (size_t h = 0; h < hazards_.size(); ++h) {
        Mover& hazard = hazards_[h];
        hazard.track = -1;
        const Entity* e = hazard.entity.Get();
        const PingPongMover* mover = e && e->ActiveInHierarchy() ? e->GetComponentInParent<PingPongMover>() : nullptr;
        if (!mover || !mover->IsActiveAndEnabled() || hazardPaths_.size() < (h + 1) * HazardSteps) continue;
        hazard.track = static_cast<int>(h);
        const Transform& moved = mover->GetTransform();
        const Transform* parent = moved.Parent();
        const Vec3 along = e->GetTransform().Position() - moved.Position(); // a collider below the mover
        for (int k = 0; k < HazardSteps; ++k) {
            const Vec3 local = PingPongMover::LocalPositionAt(mover->StartPosition(), mover->offset, mover->period,
                                                              mover->Elapsed() + static_cast<double>(k) * hazardStep_);
            hazardPaths_[h * HazardSteps + static_cast<size_t>(k)] = Flat((parent ? parent->TransformPoint(local) : local) + along);
        }
    }
}

Vec2 AutoPlayer::HazardAt(const Mover& h, float t) const {
    if (h.track < 0) return h.position + h.velocity * t;
    const int k = std::clamp(static_cast<int>(t / hazardStep_ + 0.5f), 0, HazardSteps - 1);
    return hazardPaths_[static_cast<size_t>(h.track) * HazardSteps + static_cast<size_t>(k)];
}

// The seed's tip of a dash's score: the same for the same dash of the same seed.
float AutoPlayer::Jitter(Vec2 direction, float strength) const {
    if (seed_ == 0) return 0;
    uint64_t x = static_cast<uint64_t>(seed_) * 0x9E3779B97F4A7C15ull;
    x ^= static_cast<uint64_t>(static_cast<uint32_t>(dashes_)) << 32;
    x ^= std::bit_cast<uint32_t>(direction.x) * 0xBF58476D1CE4E5B9ull;
    x ^= std::bit_cast<uint32_t>(direction.y) * 0x94D049BB133111EBull;
    x += std::bit_cast<uint32_t>(strength);
    x ^= x >> 31;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 33;
    return (static_cast<float>(x >> 40) / 16777216.0f - 0.5f) * JitterSpan;
}

bool AutoPlayer::ThreatenedStanding(Vec2 at) const {
    for (const Threat& b : threats_) {
        const float speed2 = glm::dot(b.velocity, b.velocity);
        float t = speed2 > 0 ? glm::dot(at - b.position, b.velocity) / speed2 : 0;
        t = std::clamp(t, 0.0f, std::min(b.until, 1.0f));
        if (glm::length(b.position + b.velocity * t - at) < BodyRadius + b.radius + BulletMargin) return true;
    }
    return false;
}

std::optional<DashModel::WallHit> AutoPlayer::CastWall(Vec2 origin, Vec2 direction) const {
    if (castCache_.valid && castCache_.origin == origin && castCache_.direction == direction) return castCache_.hit;
    std::optional<DashModel::WallHit> result;
    auto hits = Physics::RaycastAll(Vec3(origin.x, rayY_, origin.y), Vec3(direction.x, 0, direction.y), RayReach,
                                    wallMask_, TriggerInteraction::Ignore);
    if (!hits.empty()) result = DashModel::WallHit{hits.front().distance, hits.front().normal};
    castCache_ = {true, origin, direction, result};
    return result;
}

// Whether the body's sides meet an obstacle along a leg of the dash (the run between turns),
// where the rays along its middle do not: two casts per leg, a body's radius to either side at
// the height where the capsule is widest. A leg that ends in a turn ends at a wall, which its
// last stretch may touch as the turn comes.
bool AutoPlayer::Grazes() const {
    const float y = feetY_ + BodyRadius;
    size_t first = 0;
    for (size_t i = 1; i <= samples_.size(); ++i) {
        const bool turns = i < samples_.size() && glm::dot(samples_[i].forward, samples_[first].forward) < 0.999f;
        if (i < samples_.size() && !turns) continue;
        const Vec2 from = samples_[first].position, to = samples_[i - 1].position;
        const float length = glm::length(to - from) - (turns ? ReboundReach : 0.0f);
        if (length > 0.05f) {
            const Vec2 d = (to - from) / glm::length(to - from);
            const Vec2 side(-d.y, d.x);
            for (float offset : {BodyRadius, -BodyRadius}) {
                const Vec2 o = from + side * offset;
                if (!Physics::RaycastAll(Vec3(o.x, y, o.y), Vec3(d.x, 0, d.y), length, wallMask_, TriggerInteraction::Ignore)
                         .empty())
                    return true;
            }
        }
        first = i;
    }
    return false;
}

bool AutoPlayer::ClearLine(Vec2 a, Vec2 b) const {
    const Vec2 d = b - a;
    const float len = glm::length(d);
    if (len < 1e-4f) return true;
    auto hits = Physics::RaycastAll(Vec3(a.x, rayY_, a.y), Vec3(d.x / len, 0, d.y / len), len, wallMask_,
                                    TriggerInteraction::Ignore);
    return hits.empty();
}

void AutoPlayer::CollectPlanes(Vec2 from) {
    planes_.clear();
    constexpr int Rays = 36;
    for (int i = 0; i < Rays; ++i) {
        const Vec2 d = Rotate(Vec2(1, 0), 6.2831853f * i / Rays);
        const std::optional<DashModel::WallHit> hit = CastWall(from, d);
        if (!hit) continue;
        const Vec2 point = from + d * hit->distance;
        Vec2 normal = Flat(hit->normal);
        const float len = glm::length(normal);
        normal = len > 1e-5f ? normal / len : -d;
        bool known = false;
        for (const Plane& p : planes_)
            if (glm::dot(p.normal, normal) > 0.99f && std::fabs(glm::dot(point - p.point, p.normal)) < 0.1f)
                known = true;
        if (!known && planes_.size() < planes_.capacity()) planes_.push_back({point, normal});
    }
}

std::optional<AutoPlayer::Move> AutoPlayer::Plan(Vec2 from) {
    ++plans_;
    Move best;
    CollectPlanes(from);
    const Vec3 standing(from.x, feetY_, from.y);
    for (size_t g = 0; g < guns_.size() && g < MaxGuns; ++g) {
        openings_[g] = guns_[g].Start();
        guns_[g].Step(openings_[g], standing, 0, 0);
    }
    targets_.clear();
    bool portal = false;
    if (!enemies_.empty()) {
        for (const Mover& e : enemies_) targets_.push_back(e.position);
    } else if (const Level* level = level_.Get(); level && level->CurrentPortal()) {
        targets_.push_back(Flat(level->CurrentPortal()->GetTransform().Position()));
        portal = true;
    }
    best = Search(from, portal);
    if (checkBounds_) {
        exhaustive_ = true;
        const Move full = Search(from, portal);
        exhaustive_ = false;
        ++plansChecked_;
        if (!(full == best)) ++boundMismatches_;
    }
    if (best.score <= -1e29f) return std::nullopt;
    return best;
}

AutoPlayer::Move AutoPlayer::Search(Vec2 from, bool portal) {
    Move best;
    TryTargets(from, portal, best);
    if (!best.sure) TryFreeMoves(from, portal, best);
    return best;
}

// Nearest target first: straight at it (and a little to either side, to pass a bullet), then
// off each wall in sight. The first target that can be reached safely ends the search.
void AutoPlayer::TryTargets(Vec2 from, bool portal, Move& best) {
    for (int k = 0; k < static_cast<int>(targets_.size()); ++k) {
        Vec2 target = targets_[static_cast<size_t>(k)];
        if (!portal) target += enemies_[static_cast<size_t>(k)].velocity * (glm::length(target - from) / model_.MaxSpeed());
        const Vec2 offset = target - from;
        const float distance = glm::length(offset);
        if (distance < 1e-3f) continue;
        const Vec2 direct = offset / distance;
        const float s = StrengthFor(distance + (portal ? 1.0f : Overshoot));
        const Vec2 side(-direct.y, direct.x);
        for (float lateral : {0.0f, 0.35f, -0.35f}) {
            Vec2 d = offset + side * lateral;
            d /= glm::length(d);
            for (float ds : {0.0f, 0.1f, -0.1f, 0.2f}) Evaluate(from, d, s + ds, k, portal, best);
        }
        for (const Plane& p : planes_) {
            // Mirror the target in the line the body turns on, a little off the wall.
            const Vec2 q = p.point + p.normal * 0.6f;
            const float side2 = glm::dot(target - q, p.normal);
            if (side2 <= 0 || glm::dot(from - q, p.normal) <= 0) continue;
            const Vec2 image = target - 2.0f * side2 * p.normal;
            Vec2 d = image - from;
            const float len = glm::length(d);
            if (len < 1e-3f) continue;
            d /= len;
            if (glm::dot(d, p.normal) >= 0) continue; // the wall is not ahead
            for (float strength = 0.3f; strength <= 1.001f; strength += 0.1f)
                Evaluate(from, d, strength, k, portal, best);
        }
        if (best.sure) return;
    }
}

// No safe strike: a dash that stays clear of danger and ends with a line to the nearest target.
void AutoPlayer::TryFreeMoves(Vec2 from, bool portal, Move& best) {
    constexpr int Directions = 32;
    // A seed turns the fan by a part of its step of its own.
    const float turn = seed_ == 0 ? 0.5f : 0.5f + 0.8f * (std::fmod(0.6180339887f * static_cast<float>(seed_), 1.0f) - 0.5f);
    for (int i = 0; i < Directions; ++i) {
        const Vec2 d = Rotate(Vec2(1, 0), 6.2831853f * (i + turn) / Directions);
        for (float strength : {0.35f, 0.6f, 0.85f, 1.0f}) Evaluate(from, d, strength, -1, portal, best);
    }
}

// One dash's score. It stays one function, longer than most, because the checks of a sample
// (bullets, hazards, the guns' foreseen shots, strikes, bumps) share the running clearance and the
// set of enemies struck so far, and the score reads them all. The costly parts (the swordsmen's
// walk, the guns' steps, the rays of the lines and of the body's sides) come last, each only for
// a dash whose best possible score still beats the best so far: every bound below counts what is
// left to work out at the most it could add, so a dash it turns away could not have been chosen,
// and the dash chosen is the one the whole work would choose.
void AutoPlayer::Evaluate(Vec2 from, Vec2 direction, float strength, int target, bool portal, Move& best) {
    strength = std::clamp(strength, model_.MinStrength(), 1.0f);
    model_.Simulate(Vec3(from.x, feetY_, from.y), direction, strength, samples_);
    const DashModel::Sample& last = samples_.back();
    const Vec2 end = last.position;
    float clearance = ClearanceCap;
    bool hazard = false, bumped = false, reached = false;
    uint32_t struck = 0;
    // The sample at which each enemy is struck (its gun stops there), or none.
    int struckAt[32];
    std::fill(std::begin(struckAt), std::end(struckAt), Never);
    float beyond = 0;
    auto danger = [&](Vec2 p, float t) {
        for (const Threat& b : threats_) {
            if (t > b.until) continue;
            const float gap = glm::length(p - (b.position + b.velocity * t)) - (BodyRadius + b.radius + BulletMargin);
            clearance = std::min(clearance, gap);
        }
        for (const Mover& h : hazards_)
            if (h.entity) {
                if (glm::length(p - HazardAt(h, t)) < BodyRadius + h.radius + HazardMargin) hazard = true;
            }
    };
    // Enemy `e` standing at `ep` when the dash reaches sample `i`: struck, or in the way.
    auto meet = [&](const DashModel::Sample& s, int i, size_t e, Vec2 ep) {
        // The rays run along the body's middle: they meet a body whose axis they pass within a
        // bone's depth, ahead of where they start, and strike it no farther than the game's reach
        // test lets them. The strike zone is a trigger: it strikes any body whose bones enter it,
        // whatever the reach.
        const Vec2 zone = s.position + s.forward * StrikeAhead;
        const Vec2 rel = ep - s.position;
        const float lateral = std::fabs(rel.x * s.forward.y - rel.y * s.forward.x);
        const bool byRays =
            lateral < BoneDepth && glm::dot(rel, s.forward) > model_.rayAhead && model_.StrikeReaches(s, ep, BoneDepth);
        if (byRays || glm::length(zone - ep) < StrikeReach) {
            struck |= 1u << e;
            struckAt[e] = i;
            if (static_cast<int>(e) == target) beyond = glm::dot(last.position - ep, s.forward);
        } else if (glm::length(s.position - ep) < 2 * BodyRadius) {
            bumped = true; // walks into a body it has not struck
        }
    };
    const int sampleCount = static_cast<int>(samples_.size());

    // The swordsmen near enough to matter walk and turn along the dash by their own rule: where
    // each stands is where the player's strike meets it, and the first sample at which it would
    // strike, with a margin to spare, is where the dash fails unless it fell it sooner. Each is
    // stepped only as long as it may still come near enough for a strike either way (`lastStep`:
    // the last sample; Never, through the stand after the dash).
    // The last sample at which a swordsman may come near enough to strike or be struck, or Never
    // when it may by the end of the stand; -1 when it never may. A bound like
    // `SwordModel::MayComeWithin`, with the walk at the most of its speed and the body's, and the
    // flat distance the strike's tests measure: a strike by the rays, by the zone, or a bump.
    const float meetReach = std::max({StrikeAhead + StrikeReach, 2 * BodyRadius,
                                      BoneDepth + std::max(std::fabs(model_.rayAhead),
                                                           model_.attackDistance + model_.rayAhead + BoneDepth)});
    auto lastNeed = [&](const SwordModel& sword) {
        const float reach = std::max(sword.sight.attackRange + BladeMargin, meetReach) + MeetSlack;
        const float speed = std::max(sword.speed, math::Magnitude(sword.velocity));
        const float carried = sword.physicsStep + static_cast<float>(sword.accumulator);
        const Vec2 eye(sword.eye.x, sword.eye.z);
        auto may = [&](Vec2 p, float t) { return glm::length(p - eye) <= reach + speed * (t + carried); };
        if (may(last.position, last.time + StandAfterDash)) return Never;
        for (int i = sampleCount - 1; i >= 0; --i)
            if (may(samples_[static_cast<size_t>(i)].position, samples_[static_cast<size_t>(i)].time)) return i;
        return -1;
    };
    const size_t swordCount = portal ? 0 : std::min<size_t>(swords_.size(), MaxSwords);
    SwordModel::State blades[MaxSwords];
    int bladeAt[MaxSwords];
    bool stepped[MaxSwords];
    int lastStep[MaxSwords];
    int stepsTo = -1; // the last sample any swordsman is stepped at
    for (size_t b = 0; b < swordCount; ++b) {
        const SwordModel& sword = swords_[b];
        bladeAt[b] = Never;
        lastStep[b] = -1;
        // Near enough for its blade, or for the player's strike, at some moment of the dash or
        // the stand after it.
        const float near = sword.sight.attackRange + BladeMargin + StrikeAhead + StrikeReach;
        const Vec3 stand(last.position.x, feetY_, last.position.y);
        stepped[b] = sword.MayComeWithin(stand, last.time + StandAfterDash, near);
        for (int i = 0; !stepped[b] && i < sampleCount; ++i) {
            const DashModel::Sample& s = samples_[static_cast<size_t>(i)];
            stepped[b] = sword.MayComeWithin(Vec3(s.position.x, feetY_, s.position.y), s.time, near);
        }
        if (!stepped[b]) continue;
        blades[b] = sword.Start();
        lastStep[b] = exhaustive_ ? Never : lastNeed(sword);
        stepsTo = std::max(stepsTo, lastStep[b] == Never ? sampleCount - 1 : lastStep[b]);
    }
    auto isStepped = [&](size_t e) {
        const int b = e < 32 ? swordOf_[e] : -1;
        return b >= 0 && static_cast<size_t>(b) < swordCount && stepped[b];
    };

    // Everything but the stepped swordsmen, who come after the first bound.
    for (int i = 0; i < sampleCount; ++i) {
        const DashModel::Sample& s = samples_[static_cast<size_t>(i)];
        danger(s.position, s.time);
        if (portal) {
            const Vec2 zone = s.position + s.forward * StrikeAhead;
            if (!targets_.empty() && glm::length(zone - targets_.front()) < PortalReach) reached = true;
            continue;
        }
        for (size_t e = 0; e < enemies_.size() && e < 32; ++e)
            if (!(struck & (1u << e)) && !isStepped(e)) meet(s, i, e, enemies_[e].position + enemies_[e].velocity * s.time);
        for (const Mover& b : blockers_)
            if (glm::length(s.position - b.position) < BodyRadius + b.radius + 0.1f) bumped = true;
    }
    // Standing at the end while time slows again.
    for (float t = 0.05f; t <= StandAfterDash; t += 0.05f) danger(last.position, last.time + t);

    const float jitter = Jitter(direction, strength);
    endTerms_.clear();
    auto scoreOf = [&](float c, bool hit, uint32_t struckSet, bool bump, float overshoot) {
        float score = jitter;
        if (hazard) score -= 10000;
        if (c < 0) score -= 5000 - c * 1000;
        else score += c * 20;
        if (bump) score -= 3000; // a body in the way stops the dash short, often in reach of a blade
        if (hit) {
            score += 2000 - 50.0f * target;
            if (!portal) score -= 10 * std::fabs(overshoot - Overshoot);
        }
        score += 30.0f * static_cast<float>(std::popcount(struckSet));
        // Where it ends: not against a wall, and with a line to the nearest thing to go for.
        for (const Plane& p : planes_)
            if (std::fabs(glm::dot(end - p.point, p.normal)) < 1.0f) score -= 20;
        for (float term : endTerms_) score += term;
        return score;
    };
    // The most the lines from the end add: the line to the first enemy not struck that is in
    // sight, and for the exit the line to it; none, when nothing is in sight.
    float lineMost = 0;
    for (size_t e = 0; e < enemies_.size(); ++e)
        lineMost = std::max(lineMost, 300 - 20 * std::fabs(glm::length(enemies_[e].position - end) - 5));
    const float exitLineMost =
        portal && !targets_.empty() ? std::max(0.0f, 300 - 20 * glm::length(targets_.front() - end)) : 0.0f;
    auto missBound = [&](float score) { return score + lineMost + exitLineMost; };

    if (stepsTo >= 0) {
        // Before they walk: at the most every stepped swordsman is struck, the target among them
        // at the best overshoot, and none of them strikes or stands in the way.
        uint32_t mostStruck = struck;
        for (size_t e = 0; e < enemies_.size() && e < 32; ++e)
            if (isStepped(e) && lastStep[swordOf_[e]] >= 0) mostStruck |= 1u << e;
        const bool mayHit = target >= 0 && target < 32 && (mostStruck & (1u << target));
        // Read only where the target may be hit (mayHit: a target within the mask's 32 bits).
        const float hitBeyond = mayHit && (struck & (1u << target)) ? beyond : Overshoot;
        float bound = missBound(scoreOf(clearance, false, mostStruck, bumped, beyond));
        if (mayHit) bound = std::max(bound, scoreOf(clearance, true, mostStruck, bumped, hitBeyond));
        if (!exhaustive_ && !(bound > best.score)) return;

        float bladeTime = 0;
        for (int i = 0; i <= stepsTo; ++i) {
            const DashModel::Sample& s = samples_[static_cast<size_t>(i)];
            const Vec3 player(s.position.x, feetY_, s.position.y);
            for (size_t b = 0; b < swordCount; ++b) {
                const int e = swords_[b].enemy;
                if (!stepped[b] || i > lastStep[b] || blades[b].struck || (e >= 0 && e < 32 && (struck & (1u << e))))
                    continue;
                swords_[b].Step(blades[b], player, s.time - bladeTime, s.time, BladeMargin);
                if (blades[b].struck) bladeAt[b] = i; // a tie goes to the blade
            }
            bladeTime = s.time;
            for (size_t e = 0; e < enemies_.size() && e < 32; ++e) {
                if ((struck & (1u << e)) || !isStepped(e)) continue;
                const int b = swordOf_[e];
                if (i <= lastStep[b]) meet(s, i, e, Vec2(blades[b].eye.x, blades[b].eye.z));
            }
        }
    }
    // The worst a swordsman does: strikes on the way before the dash fells it, or strikes the
    // player standing at the end of a dash that did not fell it.
    SwordModel::Blow blow = SwordModel::Blow::None;
    for (size_t b = 0; b < swordCount && blow != SwordModel::Blow::OnTheWay; ++b) {
        if (!stepped[b]) continue;
        const int e = swords_[b].enemy;
        const int felled = e >= 0 && e < 32 ? struckAt[e] : Never;
        if (bladeAt[b] != Never && bladeAt[b] <= felled) {
            blow = SwordModel::Blow::OnTheWay;
            break;
        }
        if (felled != Never || lastStep[b] != Never) continue; // felled, or never near the stand
        const Vec3 stand(last.position.x, feetY_, last.position.y);
        float t = last.time;
        for (float after = 0.05f; after <= StandAfterDash && !blades[b].struck; after += 0.05f) {
            swords_[b].Step(blades[b], stand, last.time + after - t, last.time + after, BladeMargin);
            t = last.time + after;
        }
        if (blades[b].struck) blow = SwordModel::Blow::AtTheStand;
    }
    const float blowTerm = blow == SwordModel::Blow::OnTheWay     ? -5000.0f // as sure as a bullet
                           : blow == SwordModel::Blow::AtTheStand ? -300.0f
                                                                  : 0.0f;

    const bool hitTarget = portal ? reached : (target >= 0 && (struck & (1u << target)));
    // The score without the guns' shots and the lines, with the most the lines can add (a hit
    // casts none): the guns' shots only lower the clearance, and the score only falls with it.
    auto bound = [&] {
        const float score = scoreOf(clearance, hitTarget, struck, bumped, beyond);
        return (hitTarget ? score : missBound(score)) + blowTerm;
    };
    if (!exhaustive_ && !(bound() > best.score)) return;

    // The shots the guns would fire at the dash, one each at most (a gun's pause outlasts a dash).
    // A gun's facing only matters for a shot, so it is stepped up to its last chance to fire and
    // no further: the last sample where it may fire, or the whole stand when it may fire by then.
    // Steps past that cannot fire; one that never gets a chance is not stepped at all.
    GunModel::State shots[MaxGuns];
    int lastChance[MaxGuns];
    const size_t gunCount = std::min<size_t>(guns_.size(), MaxGuns);
    for (size_t g = 0; g < gunCount; ++g) {
        const GunModel& gun = guns_[g];
        const Vec3 stand(end.x, feetY_, end.y);
        int chance = gun.MayFireAt(stand, last.time + StandAfterDash) ? Never : -1;
        for (int i = sampleCount - 1; chance < 0 && i >= 0; --i) {
            const DashModel::Sample& s = samples_[static_cast<size_t>(i)];
            if (gun.MayFireAt(Vec3(s.position.x, feetY_, s.position.y), s.time)) chance = i;
        }
        // A struck enemy's gun is not stepped from the sample after the strike.
        if (gun.enemy >= 0 && gun.enemy < 32) chance = std::min(chance, struckAt[gun.enemy]);
        lastChance[g] = chance;
        // Every dash opens with the step worked out for the plan.
        shots[g] = chance >= 0 ? openings_[g] : gun.Start();
    }
    float previous = 0;
    int step = 0;
    auto guns = [&](Vec2 p, float t) {
        const float dt = t - previous;
        previous = t;
        const int at = step++;
        for (size_t g = 0; g < gunCount; ++g) {
            const GunModel& gun = guns_[g];
            GunModel::State& shot = shots[g];
            if (at > 0 && at <= lastChance[g]) gun.Step(shot, Vec3(p.x, feetY_, p.y), dt, t);
            if (shot.fired && t >= shot.at) {
                const float gap = glm::length(p - gun.ShotAt(shot, t)) - (BodyRadius + gun.radius + BulletMargin);
                if (gap < clearance && (gap >= 0 || gun.ShotReaches(shot, p))) clearance = gap;
            }
        }
    };
    if (gunCount > 0) {
        for (const DashModel::Sample& s : samples_) guns(s.position, s.time);
        for (float t = 0.05f; t <= StandAfterDash; t += 0.05f) guns(last.position, last.time + t);
        if (!exhaustive_ && !(bound() > best.score)) return;
    }

    // What the end scores does not hang on the clearance; the lines are cast once.
    if (!hitTarget) {
        for (size_t e = 0; e < enemies_.size(); ++e) {
            if (struck & (1u << e)) continue;
            const Vec2 ep = enemies_[e].position;
            const float dist = glm::length(ep - end);
            if (ClearLine(end, ep)) {
                endTerms_.push_back(300 - 20 * std::fabs(dist - 5));
                break;
            }
        }
        if (portal && !targets_.empty() && ClearLine(end, targets_.front()))
            endTerms_.push_back(300 - 20 * glm::length(targets_.front() - end));
    }
    if (blow != SwordModel::Blow::None) endTerms_.push_back(blowTerm);

    float score = scoreOf(clearance, hitTarget, struck, bumped, beyond);
    if (!(score > best.score)) return;
    // The rays that turn the dash run along the body's middle; a wall corner they pass by can
    // still catch the capsule's side and stop the dash where the model does not. Cast last, for
    // the dashes that would be the best so far.
    if (Grazes()) {
        bumped = true;
        score = scoreOf(clearance, hitTarget, struck, bumped, beyond);
        if (!(score > best.score)) return;
    }
    Move m;
    m.direction = direction;
    m.strength = strength;
    m.clearance = clearance;
    m.attack = hitTarget;
    // A strike that nothing answers: no bullet's brush, no hazard, no body in the way, no blade.
    m.sure = hitTarget && clearance >= 0 && !hazard && !bumped && blow == SwordModel::Blow::None;
    m.score = score;
    best = m;
}

void AutoPlayer::Pull(const Move& move) {
    const float length = std::clamp(move.strength, model_.MinStrength(), 1.0f) * pullPixels_;
    // A slingshot: the finger goes the opposite way to the dash. Screen x and y are the world's
    // x and z, so the pull is the dash's direction in pixels. Centred low on the screen, clear of
    // the HUD along the top.
    const Vec2 dir = move.direction;
    const Vec2 centre(Screen::Width() * 0.5f, Screen::Height() * 0.42f);
    gesture_ = Gesture{Gesture::Kind::Pull, centre + dir * (length * 0.5f), centre - dir * (length * 0.5f), 0};
    StepGesture();
}

void AutoPlayer::OnEvent(std::string_view key, std::span<const std::any>) {
    if (key != EventKeys::GameLevelStarted) return;
    LevelController* controller = LevelManager::CurrentController();
    Level* level = controller ? dynamic_cast<Level*>(controller->CurrentLevel()) : nullptr;
    startedLevel_ = level ? Ref<Level>(*level) : Ref<Level>();
}

} // namespace sb
