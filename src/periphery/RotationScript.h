#pragma once
#include "platform/Component.h"

namespace sb {

// Decoration: spins its entity about its own local axes, in degrees per second of game time, so
// it slows with the global time scale and stops while time is frozen.
class RotationScript : public Component {
public:
    void Reflect(Fields& f) override;

    float speedx = 1;
    float speedy = 1;
    float speedz = 1;
    bool X = false;
    bool Y = false;
    bool Z = false;

protected:
    void OnUpdate() override;
};

} // namespace sb
