#pragma once
#include "platform/Reflect.h"

namespace sb {

// The three content scenes the game loads additively into the persistent scene. Data files
// write them by name ("Menu", "Level", "LoadingLevel").
enum class SceneTypes {
    Menu = 0,
    Level = 1,
    LoadingLevel = 2,
};

} // namespace sb

SB_ENUM_NAMES(sb::SceneTypes, {"Menu", sb::SceneTypes::Menu}, {"Level", sb::SceneTypes::Level},
              {"LoadingLevel", sb::SceneTypes::LoadingLevel});
