#pragma once
// Small scenes for the combat tests: bone entities with a body and a box on a layer, and puppets
// listing them as muscles. Entities are built inactive and woken once their settings are in
// place, as a loader does.
#include "platform/Engine.h"
#include "platform/physics/Collider.h"
#include "platform/physics/RigidBody.h"
#include "platform/ragdoll/Puppet.h"

#include <initializer_list>

namespace sb::test {

struct BoneSettings {
    Vec3 position{0};
    bool kinematic = true;
    const char* layer = "Ragdoll";
    Vec3 size{0.5f, 0.5f, 0.5f};
    float mass = 1;
    bool gravity = false;
};

inline Entity& MakeBone(Engine& engine, const char* name, const BoneSettings& s) {
    Entity& e = engine.CreateEntity(name);
    e.SetActive(false);
    e.GetTransform().SetPosition(s.position);
    e.SetLayer(engine.GetProject().NameToLayer(s.layer));
    auto& body = e.AddComponent<RigidBody>();
    body.SetMass(s.mass);
    body.SetUseGravity(s.gravity);
    body.SetKinematic(s.kinematic);
    e.AddComponent<BoxCollider>().size = s.size;
    e.SetActive(true);
    return e;
}

// A character entity holding a Puppet whose muscles are the bodies of `bones`, in that order.
// `extra` runs while the character is still inactive, to add components that use the puppet.
template <class Extra>
Puppet& MakePuppet(Engine& engine, const char* name, std::initializer_list<Entity*> bones, Extra&& extra) {
    Entity& e = engine.CreateEntity(name);
    e.SetActive(false);
    auto& puppet = e.AddComponent<Puppet>();
    for (Entity* bone : bones) puppet.muscles.push_back(Muscle{Ref<RigidBody>(bone->GetComponent<RigidBody>()), {}});
    extra(e, puppet);
    e.SetActive(true);
    return puppet;
}

} // namespace sb::test
