#pragma once
// The engine layer including game code.
#include "player/Hero.h"
