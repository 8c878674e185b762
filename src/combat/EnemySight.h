#pragma once
#include "platform/math/Math.h"

namespace sb {

// What an enemy makes of the player, as pure functions of its tuning: the enemy runs them every
// frame, and the bot runs the same calls over a dash it foresees, so the two cannot drift apart.
// The enemy has no line of sight: it sees through walls, and only its shots are stopped by them
// (a bullet ends on its destroying layers).
struct EnemySight {
    float halfFovAngle = 90; // degrees
    float trackRange = 100;
    float attackRange = 100;
    float moveRange = 100;
    // Each frame the eye covers frame time × turnRate of its remaining turn.
    float turnRate = 1;

    struct View {
        bool seen = false;    // inside the cone and the tracking range
        bool attacks = false; // seen, and close enough to attack
        bool walks = false;   // seen, and close enough to walk
    };

    // The player at `offset` (full 3D: a player above or below is farther away and off the
    // level line of sight) from an eye facing `forward`. Every limit is inclusive on the
    // enemy's side, and the cone and the tracking range come first, so nothing is attacked or
    // walked to that is not seen.
    View Look(Vec3 forward, Vec3 offset) const;
    // The eye's rotation a frame of `frameTime` later, turning towards `offset`. It pitches too:
    // the look rotation of the full offset, with world up. No offset, no turn.
    Quat Turn(Quat rotation, Vec3 offset, float frameTime) const;
};

} // namespace sb
