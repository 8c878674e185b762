#include "app/bot/DashModel.h"

#include "platform/Transform.h"
#include "platform/physics/RigidBody.h"
#include "player/PlayerMovementController.h"
#include "player/PlayerTargetingController.h"

#include <algorithm>

#include <optional>

namespace sb {

DashModel DashModel::From(const PlayerMovementController& movement, float physicsStep) {
    DashModel m;
    m.tuning = movement.Tuning();
    if (const RigidBody* body = movement.Body(); body && body->Mass() > 0) m.inverseMass = 1.0f / body->Mass();
    if (physicsStep > 0) m.physicsStep = physicsStep;
    if (const PlayerTargetingController* t = movement.targetingController.Get()) {
        const Transform& self = movement.GetTransform();
        float ahead = 0;
        for (const Ref<Transform>& ray : t->raycastsTransforms)
            if (const Transform* r = ray.Get()) ahead = std::max(ahead, glm::dot(r->Position() - self.Position(), self.Forward()));
        m.reboundDistance = t->distanceForReboundFromObstacle + ahead;
    }
    return m;
}

Vec3 DashModel::Held(Vec3 direction) { return math::LookRotation(direction, Vec3(0, 1, 0)) * Vec3(0, 0, 1); }

float DashModel::OpenDistance(float strength) const {
    thread_local std::vector<Sample> samples;
    Simulate(Vec2(0), Vec2(0, 1), strength, [](Vec2, Vec2) { return std::optional<WallHit>(); }, samples);
    return samples.back().position.y;
}

float DashModel::StrengthFor(float distance) const {
    if (OpenDistance(1) < distance) return 1;
    float lo = tuning.minStrength, hi = 1;
    for (int i = 0; i < 16; ++i) {
        const float mid = 0.5f * (lo + hi);
        (OpenDistance(mid) < distance ? lo : hi) = mid;
    }
    return hi;
}

} // namespace sb
