#include "flow/Level.h"

#include "actor/IDamagedObject.h"
#include "actor/IEnemy.h"
#include "actor/PlayerAnimationController.h"
#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/NeededRef.h"
#include "flow/Portal.h"
#include "platform/Assets.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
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
    if (Entity* templ = Needed(portalTemplate, *this, "portalTemplate")) {
        Entity& portalEntity = Instantiate(*templ, best);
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
