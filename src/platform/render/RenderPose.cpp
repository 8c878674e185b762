/*
 * Works out where to draw an entity between two physics steps and turns such a pose into a matrix.
 * RenderInterpolationAlpha gives the fraction that RenderPose takes, and PoseMatrix converts the
 * result. At an alpha of 1 or more, or with no dynamic body in the chain, RenderPose returns the
 * transform's own world pose.
 */
#include "platform/render/RenderPose.h"

#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/physics/RigidBody.h"

#include <glm/gtc/matrix_transform.hpp>

#include <cmath>

namespace sb {

namespace {

// A kinematic, disabled or inactive body counts as none, so the search goes on to the parent.
const RigidBody* DynamicBody(const Entity& e) {
    const RigidBody* b = e.GetComponent<RigidBody>();
    return b && !b->IsKinematic() && b->IsActiveAndEnabled() ? b : nullptr;
}

} // namespace

Transform::WorldPose RenderPose(const Transform& t, float alpha) {
    // The same fixed chain as Transform::World, so drawing allocates nothing.
    constexpr int MaxDepth = 64;
    const Entity* chain[MaxDepth];
    int depth = 0;
    for (const Entity* e = &t.GetEntity(); e && depth < MaxDepth; e = e->Parent()) chain[depth++] = e;

    int bodyLevel = -1;
    const RigidBody* body = nullptr;
    if (alpha < 1) {
        // chain[0] is the entity itself, so the first hit is the nearest body.
        for (int i = 0; i < depth && !body; ++i) {
            if ((body = DynamicBody(*chain[i]))) bodyLevel = i;
        }
    }
    if (!body) return t.World();

    Transform::WorldPose pose = chain[bodyLevel]->GetTransform().World();
    // At alpha 0.25, x going from 2 to 4 draws at 2.5. Scale is not interpolated.
    pose.position = glm::mix(body->PreviousPosition(), pose.position, alpha);
    pose.rotation = glm::normalize(glm::slerp(body->PreviousRotation(), pose.rotation, alpha));
    for (int i = bodyLevel - 1; i >= 0; --i) {
        const Transform& local = chain[i]->GetTransform();
        // Position goes first: it needs the parent's rotation and scale, which the next two steps
        // overwrite.
        pose.position += pose.rotation * (pose.scale * local.LocalPosition());
        pose.rotation = pose.rotation * local.LocalRotation();
        pose.scale *= local.LocalScale();
    }
    pose.rotation = glm::normalize(pose.rotation);
    return pose;
}

float RenderInterpolationAlpha() {
    const Engine* engine = Engine::CurrentOrNull();
    if (!engine) return 1;
    const TimeState& time = const_cast<Engine*>(engine)->TimeData();
    if (!(time.physicsStep > 0)) return 1;
    const double a = time.physicsAccumulator / time.physicsStep;
    // A NaN would pass through the clamp below unchanged, since both of its comparisons are false.
    if (!std::isfinite(a)) return 1;
    return static_cast<float>(a < 0 ? 0 : a > 1 ? 1 : a);
}

glm::mat4 PoseMatrix(const Transform::WorldPose& pose) {
    glm::mat4 m = glm::mat4_cast(pose.rotation);
    m[0] *= pose.scale.x;
    m[1] *= pose.scale.y;
    m[2] *= pose.scale.z;
    m[3] = glm::vec4(pose.position, 1);
    return m;
}

} // namespace sb
