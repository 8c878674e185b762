#pragma once
#include "flow/ILevel.h"
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Routine.h"

#include <cstdint>
#include <vector>

namespace sb {

class Entity;
class Portal;
class NewCameraController;
class TimeController;

// The root of a level template: drops the player in at its spawn point, starts the battle when
// the player has landed and come to rest, counts the kills, opens the exit nearest the player after the last
// one and reports the win when the player walks into it.
class Level final : public Component, public ILevel {
public:
    Ref<Entity> portalTemplate;
    Ref<Transform> playerSpawnPoint;
    Ref<Entity> startPortalTemplate;
    Ref<Transform> possiblePortalSpawnTransform;
    Ref<NewCameraController> cameraController; // the level's follow camera
    Ref<sb::TimeController> timeController;
    Ref<Transform> effectsRoot;
    // Downward acceleration (m/s², for one physics step) that drops the player in: at 5000 it
    // moves 2 m in its first step, which the player's continuous body and 4 m thick ground hold.
    float dropInAcceleration = 5000;
    // Seconds of game time from the battle's start to the exit that earn the "under par" mark;
    // 0: the level list's defaultParSeconds.
    float parSeconds = 0;

    void Reflect(Fields& f) override;

    Event<>& OnAllEnemiesDie() override { return onAllEnemiesDie_; }
    Event<>& OnPlayerWin() override { return onPlayerWin_; }
    const std::vector<Ref<IEnemy>>& Enemies() const override { return enemies; }
    Transform* EffectsRoot() const override { return effectsRoot.Get(); }
    sb::TimeController* TimeController() const { return timeController.Get(); }
    void ApplyPlayer(Player& player) override;
    void EndLevel(Vec3 position) override;
    void Initialize() override;
    void PostInitialize() override;
    void Dispose() override;

    Portal* CurrentPortal() const { return currentPortal.Get(); }
    // The longest straight line inside the level (m): the diagonal of the box around its
    // colliders, which is what bullets and blasts are sized by before the battle.
    float Reach() const;

protected:
    void OnDeactivate() override;

private:
    Routine WaitWhenPlayerIsStopped();
    bool PlayerAtRest() const;
    void Land();
    void OnEnemyDeath();
    void PrewarmBattle();

    Event<> onPlayerWin_;
    Event<> onAllEnemiesDie_;
    std::vector<Ref<IEnemy>> enemies;
    int killedEnemiesCount = 0;
    Ref<Portal> currentPortal;
    Ref<Entity> waitingPortal_; // the exit, built switched off with the level and shown at the last kill
    Subscription portalEntry_; // the exit's first player entry, heard once
    Ref<Player> player;
    Ref<Entity> startPortal_;
};

} // namespace sb
