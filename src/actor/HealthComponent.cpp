#include "actor/HealthComponent.h"

#include "core/NeededRef.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/Collider.h"
#include "platform/physics/PhysicsTypes.h"
#include "platform/physics/RigidBody.h"

#include <string>

namespace sb {

SB_REGISTER_COMPONENT(HealthComponent);

void HealthComponent::Reflect(Fields& f) {
    f("startHealth", startHealth);
    f("mainCollider", mainCollider);
    f.RequireRef("mainCollider", mainCollider, "is required: the owner's solid collider, switched off when it dies");
    f("triggerCollider", triggerCollider);
    f("infinityHealth", infinityHealth);
}

void HealthComponent::OnCreate() { currentHealth = startHealth; }

void HealthComponent::SetHealth(int value) {
    if (infinityHealth) return;
    currentHealth = value;
}

void HealthComponent::Damage(DamageInfo info) {
    onHitEvent_.Raise(info);
    if (currentHealth >= 1) {
        // Infinite health only holds while there is health to keep: an owner authored with none
        // still dies on its first hit.
        if (infinityHealth) return;
        --currentHealth;
        if (currentHealth > 0) return;
    }
    // The collider doubles as the dead-once latch; an owner without one cannot die.
    Collider* latch = Needed(mainCollider, *this, "mainCollider");
    if (latch && latch->Enabled()) Die(info);
}

void HealthComponent::Die(DamageInfo info) {
    mainCollider->SetEnabled(false);
    if (Collider* trigger = triggerCollider.Get()) trigger->SetEnabled(false); // optional: most owners have none
    onDeathEvent_.Raise(info);
}

void HealthComponent::AddForce(RigidBody& body, DamageInfo info) {
    if (!IsActiveAndEnabled()) return;
    StartRoutine(AddForceRoutine(Ref<RigidBody>(body), info));
}

Routine HealthComponent::AddForceRoutine(Ref<RigidBody> body, DamageInfo info) {
    co_await NextFrame{};
    // The body may have gone with its entity during the wait.
    RigidBody* rb = body.Get();
    if (!rb) co_return;
    rb->SetKinematic(false);
    rb->AddForce(info.Direction * info.Force, ForceMode::Acceleration);
}

} // namespace sb
