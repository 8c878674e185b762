#pragma once
#include "effects/EffectSpawnInfo.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace sb {

class HealthComponent;
struct DamageInfo;

// Plays an effect when a health dies (an enemy's kill burst): an addition to a character's
// template that reads its health and changes nothing of it.
class DeathEffect final : public Component {
public:
    std::string_view TypeName() const override { return "DeathEffect"; }
    void Reflect(Fields& f) override;

    Ref<HealthComponent> health;
    EffectSpawnInfo effect;

protected:
    void OnActivate() override;

private:
    void HealthOnDeath(DamageInfo info);
};

} // namespace sb
