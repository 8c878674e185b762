/*
 * Both overloads ask the current engine's project on every call and keep nothing, so an engine
 * must exist.
 */
#include "core/LayerUtills.h"

#include "platform/Engine.h"

namespace sb {

int LayerUtills::GetLayer(std::string_view layerName) {
    return Engine::Current().GetProject().NameToLayer(layerName);
}

std::string_view LayerUtills::GetLayer(int layerIndex) {
    return Engine::Current().GetProject().LayerToName(layerIndex);
}

} // namespace sb
