#pragma once
#include "actor/DamageInfo.h"
#include "effects/EffectSpawnInfo.h"
#include "effects/SpawnedEffect.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"

#include <cstdint>

namespace sb {

class HealthComponent;
class PlayerAnimationController;
class PlayerTargetingController;
class PlayerMovementController;
class PlayerAnimationEventsHandler;
class PuppetController;
class Entity;

// The player character's root: holds its parts, plays the effects of its actions and turns the
// death of its health into the player's death (a notification, the end of the dash, the ragdoll
// fall, the end of targeting).
class Player final : public Component {
public:
    Ref<HealthComponent> healthComponent;
    Ref<PlayerAnimationController> animationController;
    Ref<PlayerTargetingController> targetingController;
    Ref<PlayerMovementController> movementController;
    Ref<PlayerAnimationEventsHandler> animationEventsHandler;
    Ref<PuppetController> puppetController;
    EffectSpawnInfo attackStartEffect;
    EffectSpawnInfo attackDamageEffect;
    EffectSpawnInfo runingEffect;
    EffectSpawnInfo hitEffect;
    EffectSpawnInfo reboundEffect;
    EffectSpawnInfo landingEffect;
    Ref<Entity> InteractiveEffect;

    Event<> OnPlayerDie;

    void Reflect(Fields& f) override;

    // The parts, for the level (named Get… because the part types share these names).
    HealthComponent* GetHealthComponent() const { return healthComponent.Get(); }
    PlayerAnimationController* GetAnimationController() const { return animationController.Get(); }
    PlayerTargetingController* GetTargetingController() const { return targetingController.Get(); }
    PlayerMovementController* GetMovementController() const { return movementController.Get(); }
    PlayerAnimationEventsHandler* GetAnimationEventsHandler() const { return animationEventsHandler.Get(); }
    const SpawnedEffectHandle& RunEffect() const { return runEffect; }

    void Landing();

protected:
    void OnActivate() override;

private:
    void HealthComponentOnOnDeathEvent(DamageInfo info);
    void HealthComponentOnOnHitEvent(DamageInfo info);

    SpawnedEffectHandle runEffect;
};

} // namespace sb
