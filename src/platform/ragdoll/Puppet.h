#pragma once
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"

#include <vector>

namespace sb {

class RigidBody;
class Joint;
class Entity;

// One physical part of a character: a bone entity with a body, a collider on the "Ragdoll" layer
// and (for all but the first) a joint to its parent muscle.
struct Muscle {
    Ref<RigidBody> body;
    Ref<Joint> joint;

    void Reflect(class Fields& f);
};

// A character's ragdoll. While alive its muscles are kinematic bodies on the animated bones, so they
// follow the pose and can be hit. Kill() switches it to its dead state: the pose source (the
// animator) is switched off so it stops driving the bones; the game then clears the kinematic
// flags and throws the body. The muscle order is authored; the first muscle is the root (pelvis).
class Puppet final : public Component {
public:
    std::vector<Muscle> muscles;
    Ref<Component> poseSource;

    void Reflect(Fields& f) override;

    const std::vector<Muscle>& Muscles() const { return muscles; }
    bool IsDead() const { return dead_; }
    void Kill();

    Event<> OnKilled;

private:
    bool dead_ = false;
};

} // namespace sb
