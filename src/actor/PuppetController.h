#pragma once
#include "actor/DamageInfo.h"
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/Routine.h"
#include "platform/math/Math.h"
#include "platform/physics/PhysicsTypes.h"

namespace sb {

class Puppet;

// Turns a dying character's puppet into a ragdoll and throws it along the fatal blow and the way
// the character was moving.
class PuppetController : public Component {
public:
    Ref<Puppet> puppet;

    void Reflect(Fields& f) override;

    // `velocity` is the character's body velocity at the moment of death.
    void OnDeath(DamageInfo damageInfo, Vec3 velocity);
    void Kill();
    // Pushes the body of the puppet's first muscle by dir × force.
    void AddForceBody(Vec3 dir, float force, ForceMode forceMode);
    // Hands every muscle body to the simulation, at rest.
    void SetMusclesVelocityToZero();

private:
    Routine OnDeathRoutine(DamageInfo damageInfo, Vec3 velocity);
};

} // namespace sb
