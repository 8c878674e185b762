#pragma once
#include "platform/math/Math.h"

namespace sb {

class Fields;

// One hit, as an attacker hands it to its victim. Copied whenever it is passed or stored, so a
// victim's handlers can keep it without caring what the attacker does next.
struct DamageInfo {
    // As authored on the attacker. Health counts hits, so this never changes how much a hit costs;
    // it travels along for whoever wants to show or weigh it.
    float Damage = 0;
    // Strength of the push a fatal hit gives the victim's ragdoll.
    float Force = 0;
    // Direction of the blow; scaled by Force for the push. Attackers fill it in at the moment of
    // the hit, and explosions leave it unnormalised on purpose.
    Vec3 Direction{0};

    // Attackers author their record as a nested field.
    void Reflect(Fields& f);

    friend bool operator==(const DamageInfo&, const DamageInfo&) = default;
};

} // namespace sb
