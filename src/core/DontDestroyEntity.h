#pragma once
#include "platform/Component.h"

namespace sb {

class Entity;

// Placed on an entity in the editor: on creation the entity (its root, really) moves to the
// persistent scene and survives every later scene load and unload.
class DontDestroyEntity : public Component {
public:
    // Moves the entity's root to the persistent scene, like Engine::DontDestroyOnLoad, but safe
    // to call while the entity's scene is still activating its roots (see the .cpp).
    static void KeepAcrossLoads(Entity& entity);

protected:
    void OnCreate() override;
};

} // namespace sb
