#include "actor/PuppetController.h"

#include "core/NeededRef.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/Puppet.h"

namespace sb {

SB_REGISTER_COMPONENT(PuppetController);

void PuppetController::Reflect(Fields& f) {
    f("puppet", puppet);
    f.RequireRef("puppet", puppet, "is required: the ragdoll that takes over on death");
}

void PuppetController::OnDeath(DamageInfo damageInfo, Vec3 velocity) {
    StartRoutine(OnDeathRoutine(damageInfo, velocity));
}

// Counted in frames, not seconds: the death often lands in slow motion, and the ragdoll should
// still take over at once. Each step gets a frame of its own so the animator has let go of the
// bones before the bodies are calmed, and they are calm before the throw.
Routine PuppetController::OnDeathRoutine(DamageInfo damageInfo, Vec3 velocity) {
    co_await NextFrame{};
    Kill();
    co_await NextFrame{};
    SetMusclesVelocityToZero();
    co_await NextFrame{};
    // A character that stood still is thrown along the blow alone; its zero velocity has no
    // direction to add.
    AddForceBody(damageInfo.Direction + math::NormalizedOrZero(velocity), damageInfo.Force, ForceMode::Impulse);
}

void PuppetController::Kill() {
    if (Puppet* p = Needed(puppet, *this, "puppet")) p->Kill();
}

void PuppetController::AddForceBody(Vec3 dir, float force, ForceMode forceMode) {
    Puppet* p = Needed(puppet, *this, "puppet");
    if (!p || p->muscles.empty()) return;
    if (RigidBody* body = p->muscles.front().body.Get()) body->AddForce(dir * force, forceMode);
}

void PuppetController::SetMusclesVelocityToZero() {
    Puppet* p = Needed(puppet, *this, "puppet");
    if (!p) return;
    for (const Muscle& m : p->muscles) {
        RigidBody* body = m.body.Get();
        if (!body) continue;
        body->SetKinematic(false);
        body->SetVelocity(Vec3(0));
    }
}

} // namespace sb
