#pragma once
#include <vector>

namespace sb {

class Collider;
struct BulletCore;

// The colliders in the world: their shapes, the collision objects of static colliders and
// triggers, and which body each solid one belongs to. Bodies build their compounds from what this
// attaches to them.
class PhysicsColliders {
public:
    explicit PhysicsColliders(BulletCore& core);

    void Add(Collider& c);
    void Remove(Collider& c);
    void Changed(Collider& c); // trigger flag or center changed while active
    void Forget(Collider& c);  // the component is going away
    // Gives every registered collider its shape and its place: in a body's compound or standalone.
    void AttachAll();
    // Standalone objects follow their entities before the step.
    void SyncStandalones();
    // Takes every collision object out of the world, for the world's teardown.
    void ReleaseAll();

private:
    void Attach(Collider& c);
    void Detach(Collider& c);
    void AddStandalone(Collider& c);
    void RemoveStandalone(Collider& c);
    void ParkStandalone(Collider& c);
    void UnparkStandalone(Collider& c);
    void EnsureShape(Collider& c);

    BulletCore& core_;
    std::vector<Collider*> colliders_;
    std::vector<Collider*> parked_;
};

} // namespace sb
