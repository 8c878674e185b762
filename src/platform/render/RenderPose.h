#pragma once
#include "platform/Transform.h"

#include <glm/mat4x4.hpp>

namespace sb {

// Where to draw an entity this frame. Physics runs in fixed steps, so a dynamic body's entity
// sits where the last step left it; drawn there, motion stutters whenever frames and steps do not
// line up. The nearest dynamic (non-kinematic) RigidBody on the entity or above it is placed
// between its placement before and after the last step by `alpha` (the accumulator's share of a
// step) and the entity's pose is built down from it. Nothing is written back to the transforms.
Transform::WorldPose RenderPose(const Transform& t, float alpha);

// alpha for the current engine: accumulator / physicsStep, in [0, 1] (1 with no usable step).
float RenderInterpolationAlpha();

// Translation × rotation × scale, the order the engine composes placements in.
glm::mat4 PoseMatrix(const Transform::WorldPose& pose);

} // namespace sb
