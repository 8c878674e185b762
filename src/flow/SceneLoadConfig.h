#pragma once
#include "flow/SceneTypes.h"

#include <functional>

namespace sb {

class Scene;

// Called with the scene a background load has just added and activated.
using SceneLoadCallback = std::function<void(Scene&)>;

// One request for a background scene load: what to load and whom to tell (may be empty).
class SceneLoadConfig {
public:
    SceneLoadConfig(SceneTypes sceneType, SceneLoadCallback loadCallback);

    SceneTypes sceneType;
    SceneLoadCallback loadCallback;
};

} // namespace sb
