#pragma once
#include "platform/Component.h"
#include "platform/Object.h"
#include "platform/Transform.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <vector>

namespace sb {

class Scene;

// A named thing in a scene: tag, layer, active flag, a Transform and an ordered list of
// components. An entity owns its components and its children; a scene owns its root entities.
class Entity final : public Object {
public:
    explicit Entity(std::string name = "Entity");
    ~Entity() override;

    const std::string& Name() const { return name_; }
    void SetName(std::string name) { name_ = std::move(name); }
    const std::string& Tag() const { return tag_; }
    void SetTag(std::string tag) { tag_ = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return tag_ == tag; }
    int Layer() const { return layer_; }
    void SetLayer(int layer) { layer_ = layer; }

    bool ActiveSelf() const { return activeSelf_; }
    bool ActiveInHierarchy() const { return activeInHierarchy_; }
    // Changes only this entity's own flag, and does nothing when the value is the same; otherwise
    // the current engine propagates the change.
    void SetActive(bool active);

    Transform& GetTransform() const { return *transform_; }
    Scene* GetScene() const { return scene_; }
    Entity* Parent() const { return parent_; }
    size_t ChildCount() const { return children_.size(); }
    Entity& Child(size_t i) const { return *children_[i]; }
    // Room for `count` children in all, so parenting that many here later allocates nothing.
    void ReserveChildren(size_t count) { children_.reserve(count); }

    template <class T, class... A>
    T& AddComponent(A&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        return static_cast<T&>(AddComponent(std::make_unique<T>(std::forward<A>(args)...)));
    }
    // Takes ownership of a non-null component. It is linked and stored before the engine hears of
    // it, so code run from there can already find it through this entity.
    Component& AddComponent(std::unique_ptr<Component> component);
    size_t ComponentCount() const { return components_.size(); }
    Component& ComponentAt(size_t i) const { return *components_[i]; }

    // Look-ups by class or interface. Destroyed-but-not-yet-freed components are passed over.
    template <class T> T* GetComponent() const;
    template <class T> void GetComponents(std::vector<T*>& out) const;
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const;
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
    template <class T> T* GetComponentInParent() const;

    // True once Destroy has been asked for this entity or an ancestor.
    bool IsDestroying() const { return destroying_; }

private:
    friend class Transform;
    friend class Scene;
    friend class Engine;
    friend class Assets;
    friend class FileLoader;

    std::string name_;
    std::string tag_ = "Untagged";
    int layer_ = 0;
    bool activeSelf_ = true;
    // Starts false although activeSelf_ starts true, so a look-up that skips inactive entities
    // finds nothing on a new entity until it has been activated.
    bool activeInHierarchy_ = false;
    bool destroying_ = false; // Destroy was asked for
    bool dying_ = false;      // being destroyed now; may not come back to life
    Scene* scene_ = nullptr;
    Entity* parent_ = nullptr;
    // Not owned: points at the Transform that the constructor puts first in components_.
    Transform* transform_ = nullptr;
    std::vector<std::unique_ptr<Component>> components_;
    std::vector<std::unique_ptr<Entity>> children_;
};

namespace detail {
// dynamic_cast<T*> of a component, which walks the type's bases comparing names: a look-up up a
// rig passes a dozen components that are no T. The types seen not to be a T are remembered (per
// T, a few slots keyed by the dynamic type), so those cost one comparison; a cast that succeeds
// is always made.
template <class T>
T* CastComponent(Component* c) {
    constexpr std::size_t Slots = 32;
    static const std::type_info* notA[Slots] = {};
    const std::type_info* type = &typeid(*c);
    const std::type_info*& slot = notA[(reinterpret_cast<std::uintptr_t>(type) >> 4) % Slots];
    if (slot == type) return nullptr;
    T* t = dynamic_cast<T*>(c);
    if (!t) slot = type;
    return t;
}
} // namespace detail

static_assert(std::is_final_v<Transform>, "GetComponent passes the transform over for types it cannot be");
// Transform is final, so it is a T only when T is Transform or one of its bases: for any other T
// it is passed over.
template <class T>
T* Entity::GetComponent() const {
    for (auto& c : components_) {
        if (c->destroyed_) continue;
        if constexpr (!std::is_base_of_v<T, Transform>)
            if (c.get() == transform_) continue;
        if (auto* t = detail::CastComponent<T>(c.get())) return t;
    }
    return nullptr;
}

template <class T>
void Entity::GetComponents(std::vector<T*>& out) const {
    for (auto& c : components_) {
        if (c->destroyed_) continue;
        if constexpr (!std::is_base_of_v<T, Transform>)
            if (c.get() == transform_) continue;
        if (auto* t = detail::CastComponent<T>(c.get())) out.push_back(t);
    }
}

template <class T>
T* Entity::GetComponentInChildren(bool includeInactive) const {
    // An inactive entity ends the search for its whole subtree, not just for itself.
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    // The entity itself comes first, then each child's subtree in full before the next child, so a
    // deep match under child 0 beats a direct one on child 1.
    if (T* t = GetComponent<T>()) return t;
    for (auto& child : children_) {
        if (T* t = child->GetComponentInChildren<T>(includeInactive)) return t;
    }
    return nullptr;
}

template <class T>
void Entity::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
    if (!includeInactive && !activeInHierarchy_) return;
    GetComponents<T>(out);
    for (auto& child : children_) child->GetComponentsInChildren<T>(out, includeInactive);
}

template <class T>
T* Entity::GetComponentInParent() const {
    // The climb begins at this entity and ignores activation, so a component on an inactive parent
    // is found too.
    for (const Entity* e = this; e; e = e->parent_) {
        if (T* t = e->GetComponent<T>()) return t;
    }
    return nullptr;
}

// Defined here because the bodies need Entity as a complete type; entity_ must already be set, so
// these cannot be called from a component's constructor.
template <class T> T* Component::GetComponent() const { return entity_->GetComponent<T>(); }
template <class T> T* Component::GetComponentInChildren(bool includeInactive) const {
    return entity_->GetComponentInChildren<T>(includeInactive);
}
template <class T> T* Component::GetComponentInParent() const { return entity_->GetComponentInParent<T>(); }

} // namespace sb
