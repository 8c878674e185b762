#pragma once
#include "platform/math/Math.h"
#include "platform/physics/RaycastHits.h"

#include <cstdint>

namespace sb {

struct BulletCore;

// Ray casts through the world, each filling a hit buffer of its own (see RayBuffers).
class PhysicsRays {
public:
    explicit PhysicsRays(BulletCore& core);

    // The world must be reconciled first: rays see what has joined it since the step. Only the
    // hits up to `reach` along the ray are kept (see PhysicsWorld::RaycastAllWithin).
    RaycastHits Cast(Vec3 origin, Vec3 direction, float distance, float reach, uint32_t layerMask,
                     TriggerInteraction triggers);

private:
    BulletCore& core_;
    RayBuffers buffers_;
};

} // namespace sb
