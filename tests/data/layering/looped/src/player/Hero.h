#pragma once
// The other half of the loop: player includes combat.
#include "combat/Sword.h"
