#include "platform/physics/BodyRotation.h"

#include "platform/physics/BulletConvert.h"

#include <LinearMath/btTransformUtil.h>

#include <cstring>

namespace sb {

namespace {
// The matrix is the state; a quaternion is only how it is written and read, as in the world.
btTransform ToTransform(const float (&b)[3][3]) {
    return btTransform(btMatrix3x3(b[0][0], b[0][1], b[0][2], b[1][0], b[1][1], b[1][2], b[2][0], b[2][1], b[2][2]));
}
void Store(const btMatrix3x3& m, float (&b)[3][3]) {
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) b[r][c] = m[r][c];
}
} // namespace

BodyRotation BodyRotation::Written(Quat world) {
    BodyRotation r;
    Store(ToBt(Vec3(0), world).getBasis(), r.basis_);
    return r;
}

// Bullet's own integration of a step, as the world runs it for a body at rest in rotation.
bool BodyRotation::Step() {
    btTransform next;
    btTransformUtil::integrateTransform(ToTransform(basis_), btVector3(0, 0, 0), btVector3(0, 0, 0), 0, next);
    float stepped[3][3];
    Store(next.getBasis(), stepped);
    if (std::memcmp(stepped, basis_, sizeof stepped) == 0) return false;
    std::memcpy(basis_, stepped, sizeof stepped);
    return true;
}

Quat BodyRotation::Read() const { return FromBt(ToTransform(basis_).getRotation()); }

} // namespace sb
