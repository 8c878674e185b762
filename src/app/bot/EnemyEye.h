#pragma once
#include "combat/EnemySight.h"
#include "platform/math/Math.h"

namespace sb {

class Enemy;

// What the bot's models of an enemy share: its sight and its eye, read at the start of a plan.
struct EnemyEye {
    EnemySight sight;
    Vec3 eye{0};               // the turning model's position: where the enemy looks from
    Quat rotation{1, 0, 0, 0}; // and its rotation, now
    int enemy = -1;            // the bot's index of the enemy

    // Reads the enemy's sight and turning model; false when it has no model.
    bool ReadEye(const Enemy& of);
};

} // namespace sb
