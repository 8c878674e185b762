/*
 * Keeps a list of marker layers, which it does not own, and has each one place its markers in
 * AfterUpdates. Layers add and remove themselves as they activate and deactivate.
 */
#include "platform/ui/indicators/EdgeMarkerSystem.h"

#include "platform/Engine.h"
#include "platform/ui/indicators/EdgeMarkers.h"

#include <algorithm>

namespace sb {

namespace {
EdgeMarkerSystem* gSystem = nullptr;
} // namespace

EdgeMarkerSystem::EdgeMarkerSystem(Engine&) {
    gSystem = this;
    layers_.reserve(4);
}

EdgeMarkerSystem::~EdgeMarkerSystem() {
    // Cleared only if it still points here, so destroying an older system leaves a newer one
    // reachable.
    if (gSystem == this) gSystem = nullptr;
}

EdgeMarkerSystem* EdgeMarkerSystem::Current() { return gSystem; }

EdgeMarkerSystem& EdgeMarkerSystem::Get() {
    if (!gSystem) {
        Engine& e = Engine::Current();
        // The constructor sets gSystem, which makes the dereference below valid.
        e.AddSystem<EdgeMarkerSystem>(e);
    }
    return *gSystem;
}

void EdgeMarkerSystem::Add(EdgeMarkers& layer) {
    // A layer added twice is still placed once per frame.
    if (std::find(layers_.begin(), layers_.end(), &layer) == layers_.end()) layers_.push_back(&layer);
}

void EdgeMarkerSystem::Remove(EdgeMarkers& layer) {
    if (auto it = std::find(layers_.begin(), layers_.end(), &layer); it != layers_.end()) layers_.erase(it);
}

void EdgeMarkerSystem::AfterUpdates(float, float) {
    // By index: a placement never adds or removes layers, but stay safe if one ever does.
    for (size_t i = 0; i < layers_.size(); ++i) layers_[i]->PlaceMarkers();
}

} // namespace sb
