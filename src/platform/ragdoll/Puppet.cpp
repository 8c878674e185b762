/*
 * Reflects a ragdoll's authored references and carries out its one-way switch from alive to dead.
 */
#include "platform/ragdoll/Puppet.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/Joint.h"
#include "platform/physics/RigidBody.h"

namespace sb {

void Muscle::Reflect(Fields& f) {
    f("body", body);
    f("joint", joint);
}

void Puppet::Reflect(Fields& f) {
    f("muscles", muscles);
    f("poseSource", poseSource);
}

void Puppet::Kill() {
    if (dead_) return;
    // Set first, so an OnKilled handler that calls Kill() again returns at once.
    dead_ = true;
    if (Component* source = poseSource.Get()) source->SetEnabled(false);
    OnKilled.Raise();
}

SB_REGISTER_COMPONENT(Puppet);

} // namespace sb
