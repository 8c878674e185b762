/*
 * Owns a scene's root entities in order: adopting one takes ownership, releasing it hands
 * ownership back to the caller.
 */
#include "platform/Scene.h"

#include <algorithm>

namespace sb {

Scene::Scene(std::string name, int buildIndex, bool live)
    : name_(std::move(name)), buildIndex_(buildIndex), live_(live) {}

Scene::~Scene() = default;

Entity& Scene::AdoptRoot(std::unique_ptr<Entity> entity, int index) {
    Entity& e = *entity;
    // With three roots, index 1 inserts before the second; -1 or 3 appends.
    if (index < 0 || static_cast<size_t>(index) >= roots_.size()) roots_.push_back(std::move(entity));
    else roots_.insert(roots_.begin() + index, std::move(entity));
    return e;
}

std::unique_ptr<Entity> Scene::ReleaseRoot(Entity& entity) {
    auto it = std::find_if(roots_.begin(), roots_.end(), [&](auto& p) { return p.get() == &entity; });
    if (it == roots_.end()) return nullptr;
    // Moved out before the erase, which would otherwise destroy the entity.
    std::unique_ptr<Entity> owned = std::move(*it);
    roots_.erase(it);
    return owned;
}

} // namespace sb
