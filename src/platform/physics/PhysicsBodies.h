#pragma once
#include <vector>

namespace sb {

class RigidBody;
class Joint;
class Engine;
struct BulletCore;

// The rigid bodies and joints in the world: joining, parking, the compound each body builds from
// its solid colliders, and the placement handed between entities and Bullet around the step.
class PhysicsBodies {
public:
    explicit PhysicsBodies(BulletCore& core);

    void Add(RigidBody& b);
    void Remove(RigidBody& b);
    void Forget(RigidBody& b);
    void Refresh(RigidBody& b); // filters, flags and mass after a setting changed
    void AddJoint(Joint& j);
    void RemoveJoint(Joint& j);
    int Count() const { return static_cast<int>(bodies_.size()); }

    // Gravity or another world-wide motion setting changed.
    void ApplyMotionSettings();
    // Rebuilds the compounds whose colliders changed, then the joints still missing.
    void RebuildDirty();
    void BuildMissingJoints();

    void SyncBeforeStep(float step);
    void MarkSweepStarts();
    void ClampFastMotion();
    void SyncAfterStep();

    // For the world's teardown: joints first (they hold bodies), bodies after the colliders.
    void DropAllJoints();
    void ReleaseAll();

private:
    void Park(RigidBody& b);
    void Unpark(RigidBody& b);
    void ApplySettings(RigidBody& b);
    void Rebuild(RigidBody& b);
    void BuildJoint(Joint& j);
    void DropJoint(Joint& j);

    BulletCore& core_;
    std::vector<RigidBody*> bodies_;
    std::vector<RigidBody*> parked_;
    std::vector<Joint*> joints_;
};

} // namespace sb
