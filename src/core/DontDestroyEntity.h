#pragma once
#include "platform/Component.h"

namespace sb {

// Placed on an entity in the editor: on creation the entity (its root, really) moves to the
// persistent scene and survives every later scene load and unload.
class DontDestroyEntity : public Component {
protected:
    void OnCreate() override;
};

} // namespace sb
