/*
 * Stores one load request, moving the callback in so its captures aren't copied.
 */
#include "flow/SceneLoadConfig.h"

#include <utility>

namespace sb {

SceneLoadConfig::SceneLoadConfig(SceneTypes sceneType, SceneLoadCallback loadCallback)
    : sceneType(sceneType), loadCallback(std::move(loadCallback)) {}

} // namespace sb
