#pragma once
#include "platform/math/Math.h"

namespace sb {

// The rotation of a body that does not turn, as the physics carries it between an entity's
// writes: the engine hands the entity's world rotation to Bullet, which keeps it as a matrix and
// renormalises it at every step, and the entity reads it back after each step. The round trip
// moves the last bits, and whatever reads the facing after a step (a dash's velocity, a ray's
// direction) sees them; code that foresees such a body steps its rotation through this.
struct BodyRotation {
    // What the body holds once the engine writes the entity's world rotation `world` into it.
    static BodyRotation Written(Quat world);

    // One physics step without angular velocity. False when it left the matrix as it was: the
    // round trip has settled, and every further step leaves it too.
    bool Step();

    // The rotation the entity reads back from the body.
    Quat Read() const;

private:
    float basis_[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; // the body's matrix, row by row
};

} // namespace sb
