#include "flow/Level.h"

#include "actor/IDamagedObject.h"
#include "actor/IEnemy.h"
#include "actor/PlayerAnimationController.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/IBattlePrewarm.h"
#include "core/NeededRef.h"
#include "flow/Portal.h"
#include "platform/Assets.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "effects/EffectsManager.h"
#include "platform/particles/ParticleSystem.h"
#include "platform/Scene.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/MeshRenderer.h"
#include "platform/render/RenderRegistry.h"
#include "platform/render/SpriteRenderer.h"
#include "platform/physics/RigidBody.h"
#include "player/Player.h"
#include "player/PlayerMovementController.h"
#include "presentation/NewCameraController.h"
#include "presentation/TimeController.h"

#include <limits>

namespace sb {

void Level::Reflect(Fields& f) {
    f("portalTemplate", portalTemplate);
    f("playerSpawnPoint", playerSpawnPoint);
    f("startPortalTemplate", startPortalTemplate);
    f("possiblePortalSpawnTransform", possiblePortalSpawnTransform);
    f("cameraController", cameraController);
    f("timeController", timeController);
    f("effectsRoot", effectsRoot);
    f("dropInAcceleration", dropInAcceleration);
    f("parSeconds", parSeconds);
    f.Require(parSeconds >= 0 && parSeconds <= 3600, "parSeconds",
              "must be 0 (the level list's default) or up to 3600 seconds");
    f.Require(dropInAcceleration >= 0, "dropInAcceleration", "must not be negative: it pushes the player down onto the level");
    f.RequireRef("portalTemplate", portalTemplate, "is required: the exit portal's template");
    f.RequireRef("playerSpawnPoint", playerSpawnPoint, "is required: where the player drops in");
    f.RequireRef("possiblePortalSpawnTransform", possiblePortalSpawnTransform,
                 "is required: the parent of the candidate exits");
    f.RequireRef("timeController", timeController, "is required: the level's time control");
}

void Level::ApplyPlayer(Player& p) {
    player = Ref<Player>(p);
    if (const Transform* spawn = Needed(playerSpawnPoint, *this, "playerSpawnPoint"))
        p.GetTransform().SetPositionAndRotation(spawn->Position(), spawn->Rotation());
    if (PlayerMovementController* m = p.GetMovementController())
        if (RigidBody* body = m->Body()) body->AddForce(Vec3(0, -dropInAcceleration, 0), ForceMode::Acceleration);
    // Optional: a level without a follow camera of its own keeps the scene's view.
    if (NewCameraController* camera = cameraController.Get()) camera->Target = Ref<Transform>(p.GetTransform());
}

void Level::Initialize() {
    if (NewCameraController* camera = cameraController.Get()) camera->GetEntity().SetActive(false);
    enemies.clear();
    std::vector<IEnemy*> found;
    GetEntity().GetComponentsInChildren<IEnemy>(found, false);
    for (IEnemy* e : found) {
        enemies.emplace_back(e);
        IDamagedObject& target = e->DamagedObject();
        subscriptions += target.OnDeathEvent().Listen([this](DamageInfo) { OnEnemyDeath(); });
    }
    if (Entity* templ = startPortalTemplate.Get(); templ && playerSpawnPoint)
        startPortal_ = Ref<Entity>(Instantiate(*templ, playerSpawnPoint.Get()));
    PrewarmBattle();
    if (Player* p = player.Get())
        if (PlayerAnimationController* a = p->GetAnimationController()) a->Fall();
    StartRoutine(WaitWhenPlayerIsStopped());
}

// Checks at once and then once per frame. At rest means the physics has stopped moving the
// body: no speed, no push still to come (a body whose drop-in push has not been applied yet is
// about to fall), and, for a body the physics moves, not moved by the last physics step. The
// fast-motion clamp stops a dropping body a few centimetres above the floor with its fall taken
// away: it has no speed for that instant, but the step moved it, and the next one drops it onto
// the floor. Starting then would hold it in the air for the whole level.
bool Level::PlayerAtRest() const {
    const Player* p = player.Get();
    const PlayerMovementController* m = p ? p->GetMovementController() : nullptr;
    const RigidBody* body = m ? m->Body() : nullptr;
    if (!body || !math::Approximately(body->Speed(), 0) || body->HasPendingForce()) return false;
    return body->IsKinematic() || math::VecEquals(body->Position(), body->PreviousPosition());
}

Routine Level::WaitWhenPlayerIsStopped() {
    for (;;) {
        const Player* p = player.Get();
        const PlayerMovementController* m = p ? p->GetMovementController() : nullptr;
        if (!m || !m->Body()) co_return;
        if (PlayerAtRest()) break;
        co_await NextFrame{};
    }
    Land();
}

void Level::Land() {
    EventsManager::Instance().Send(EventKeys::GameLevelStarted);
    Player* p = player.Get();
    if (!p) return;
    if (PlayerMovementController* m = p->GetMovementController()) m->DefaultFreeze();
    if (Entity* start = startPortal_.Get()) start->SetActive(false);
    p->Landing();
}

void Level::PostInitialize() {
    if (NewCameraController* camera = cameraController.Get()) camera->GetEntity().SetActive(true);
}

void Level::OnEnemyDeath() {
    ++killedEnemiesCount;
    EventsManager::Instance().Send(EventKeys::GameEnemyDown);
    if (killedEnemiesCount == static_cast<int>(enemies.size())) onAllEnemiesDie_.Raise();
}

namespace {
// Room in the draw lists for every renderer of the tree, switched on or not.
void ReserveDrawLists(const Entity& root) {
    RenderRegistry& draw = RenderRegistry::Get();
    std::vector<MeshRenderer*> meshes;
    std::vector<LineRenderer*> lines;
    std::vector<SpriteRenderer*> sprites;
    root.GetComponentsInChildren<MeshRenderer>(meshes, true);
    root.GetComponentsInChildren<LineRenderer>(lines, true);
    root.GetComponentsInChildren<SpriteRenderer>(sprites, true);
    draw.meshes.ReserveMore(meshes.size());
    draw.lines.ReserveMore(lines.size());
    draw.sprites.ReserveMore(sprites.size());
}
} // namespace

float Level::Reach() const {
    std::vector<Collider*> colliders;
    GetEntity().GetComponentsInChildren<Collider>(colliders, true);
    Vec3 low(std::numeric_limits<float>::max()), high(std::numeric_limits<float>::lowest());
    for (const Collider* c : colliders) {
        const Transform& t = c->GetTransform();
        // A sphere around the collider is enough: the reach only sizes pools.
        float radius = 0;
        if (const auto* box = dynamic_cast<const BoxCollider*>(c)) radius = 0.5f * glm::length(box->size * t.WorldScale());
        const Vec3 centre = t.TransformPoint(c->Center());
        low = glm::min(low, centre - Vec3(radius));
        high = glm::max(high, centre + Vec3(radius));
    }
    return colliders.empty() ? 0 : glm::length(high - low);
}

// What the battle may spawn is made now, with the level: the bullets of every gun (and room in
// their shooters' lists), and the exit, switched off until the last kill. The battle then clones
// nothing and takes nothing from the heap.
void Level::PrewarmBattle() {
    const float reach = Reach();
    std::vector<IBattlePrewarm*> parts;
    GetEntity().GetComponentsInChildren<IBattlePrewarm>(parts, true);
    for (IBattlePrewarm* p : parts) p->PrewarmForBattle(reach);
    // Beside the candidates, not among them: EndLevel picks from the candidates' children.
    if (Entity* templ = portalTemplate.Get(); templ && !waitingPortal_)
        waitingPortal_ = Ref<Entity>(InstantiateInactive(*templ, &GetTransform()));
    if (Transform* candidates = possiblePortalSpawnTransform.Get())
        for (size_t i = 0; i < candidates->ChildCount(); ++i) {
            Entity& c = candidates->GetChild(i).GetEntity();
            c.ReserveChildren(c.ChildCount() + 1);
        }
    // Everything of the level and its player that plays an effect or draws may be switched on at
    // once: room for all of it in the effects' lists, under the effects container (where copies
    // go), in the draw lists and in the routines' pool (deaths, delays and switch-offs).
    // The level's scene holds the player and the aim too.
    std::vector<ParticleSystem*> systems;
    GetEntity().GetComponentsInChildren<ParticleSystem>(systems, true);
    const size_t levelSystems = systems.size();
    if (const Scene* scene = GetEntity().GetScene()) {
        systems.clear();
        for (size_t i = 0; i < scene->RootCount(); ++i) {
            scene->Root(i).GetComponentsInChildren<ParticleSystem>(systems, true);
            ReserveDrawLists(scene->Root(i));
        }
    }
    if (EffectsManager* effects = EffectsManager::Instance()) effects->ReservePlays(systems.size());
    if (Transform* root = effectsRoot.Get()) root->GetEntity().ReserveChildren(root->ChildCount() + levelSystems);
    Routine::promise_type::ReserveFrames(systems.size() + enemies.size() + 8);
    PhysicsWorld::Get().ReserveForPlay();
}

void Level::EndLevel(Vec3 position) {
    Transform* best = Needed(possiblePortalSpawnTransform, *this, "possiblePortalSpawnTransform");
    if (!best) return;
    float bestDistance = std::numeric_limits<float>::max();
    Transform& candidates = *best;
    for (size_t i = 0; i < candidates.ChildCount(); ++i) {
        Transform& c = candidates.GetChild(i);
        const float d = math::Distance(c.Position(), position);
        if (d < bestDistance) {
            bestDistance = d;
            best = &c;
        }
    }
    Entity* waiting = waitingPortal_.Get();
    waitingPortal_ = {};
    if (Entity* templ = waiting ? waiting : Needed(portalTemplate, *this, "portalTemplate")) {
        // The one built with the level keeps the template's placement under its candidate.
        if (waiting) waiting->GetTransform().SetParent(best, false);
        Entity& portalEntity = waiting ? *waiting : Instantiate(*templ, best);
        if (waiting) waiting->SetActive(true);
        if (Portal* portal = portalEntity.GetComponent<Portal>()) {
            currentPortal = Ref<Portal>(portal);
            portalEntry_ = portal->OnPlayerEntryToPortal.Listen([this] {
                portalEntry_.Reset();
                onPlayerWin_.Raise();
            });
        }
    }
    if (sb::TimeController* t = Needed(timeController, *this, "timeController")) t->CompleteMainTask();
}

void Level::Dispose() {
    for (auto& e : enemies)
        if (IEnemy* enemy = e.Get()) enemy->Dispose();
}

// The enemies' death reports go with the subscription set.
void Level::OnDeactivate() { portalEntry_.Reset(); }

SB_REGISTER_COMPONENT(Level);

} // namespace sb
