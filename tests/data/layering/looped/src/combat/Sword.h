#pragma once
// Half of a loop the layering check must refuse: combat and player include each other.
#include "player/Hero.h"
