#pragma once
#include "actor/DamageInfo.h"
#include "actor/IDamagedObject.h"
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/Routine.h"

namespace sb {

class Collider;
class RigidBody;

// Health of anything that can be hurt: the player, the enemies, exploding props. It counts hits,
// not damage points — every hit costs exactly one point. It tells its owner about every hit and,
// once, about the death; on death it switches the owner's colliders off so the dead body no
// longer blocks dashes, bullets or triggers.
class HealthComponent : public Component, public IDamagedObject {
public:
    int startHealth = 1;
    // The owner's solid collider. Its enabled flag is also the latch that lets the owner die only
    // once, so a chain of explosions set off by deaths always ends.
    Ref<Collider> mainCollider;
    Ref<Collider> triggerCollider;
    // While set, hits never lower health and writes to Health are ignored.
    bool infinityHealth = false;

    void Reflect(Fields& f) override;

    bool IsAlive() const { return currentHealth > 0; }
    int Health() const { return currentHealth; }
    // Neither raises events nor kills; a later hit does.
    void SetHealth(int value);

    // Raised on every hit, before health changes — also on an infinite or an already dead owner.
    Event<DamageInfo>& OnHitEvent() { return onHitEvent_; }
    Event<DamageInfo>& OnDeathEvent() override { return onDeathEvent_; }
    Transform& Owner() const override { return GetTransform(); }
    void Damage(DamageInfo info) override;

    // Knock-back of a body a frame from now, once whatever made it kinematic this frame is done
    // with it. Does nothing while this component is inactive or disabled.
    void AddForce(RigidBody& body, DamageInfo info);

protected:
    void OnCreate() override;

private:
    void Die(DamageInfo info);
    Routine AddForceRoutine(Ref<RigidBody> body, DamageInfo info);

    int currentHealth = 0;
    Event<DamageInfo> onHitEvent_;
    Event<DamageInfo> onDeathEvent_;
};

} // namespace sb
