#pragma once
#include "actor/DamageInfo.h"
#include "combat/BlowObject.h"
#include "platform/Ref.h"

namespace sb {

class HealthComponent;

// An exploding prop: it goes off when its own health dies or when it bumps into a wall or a
// hazard, then switches itself off.
class Bomb : public BlowObject {
public:
    DamageInfo info;
    Ref<HealthComponent> healthComponent;

    void Reflect(Fields& f) override;
    void OnCollision(const Collision& collision) override;

    using BlowObject::BlowUp;

protected:
    void OnActivate() override;

private:
    void HealthComponentOnOnDeathEvent(DamageInfo);
    void BlowUp();

    bool exploded_ = false; // since the last activation
};

} // namespace sb
