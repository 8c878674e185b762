#include "platform/Entity.h"

#include "platform/Engine.h"
#include "platform/Scene.h"

#include <algorithm>

namespace sb {

Entity::Entity(std::string name) : name_(std::move(name)) {
    auto t = std::make_unique<Transform>();
    transform_ = t.get();
    t->entity_ = this;
    components_.push_back(std::move(t));
}

// Children and components go with their entity; by now the engine has already run their hooks.
Entity::~Entity() {
    children_.clear();
    while (!components_.empty()) components_.pop_back();
}

void Entity::SetActive(bool active) {
    if (activeSelf_ == active) return;
    activeSelf_ = active;
    if (Engine* engine = Engine::CurrentOrNull()) engine->PropagateActive(*this);
}

Component& Entity::AddComponent(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.entity_ = this;
    components_.push_back(std::move(component));
    if (Engine* engine = Engine::CurrentOrNull()) engine->OnComponentAdded(c);
    return c;
}

} // namespace sb
