/*
 * Converts vectors and rotations to and from Bullet's types component by component; a pose goes
 * one way and carries no scale.
 */
#pragma once
#include "platform/math/Math.h"

#include <btBulletDynamicsCommon.h>

namespace sb {

inline btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
// Quat's constructor takes w first, btQuaternion's takes it last.
inline Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform ToBt(Vec3 p, Quat q) { return btTransform(ToBt(q), ToBt(p)); }

} // namespace sb
