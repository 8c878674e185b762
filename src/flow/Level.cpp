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

// Checks at once and then once per frame; a body that is already at rest starts the battle
// inside Initialize. A body whose drop-in push has not been applied yet is not at rest: it is
// about to fall, and starting now would hold it at the spawn height for the whole level.
Routine Level::WaitWhenPlayerIsStopped() {
    for (;;) {
        const Player* p = player.Get();
        const PlayerMovementController* m = p ? p->GetMovementController() : nullptr;
        const RigidBody* body = m ? m->Body() : nullptr;
        if (!body) co_return;
        if (math::Approximately(body->Speed(), 0) && !body->HasPendingForce()) break;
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
