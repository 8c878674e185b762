#pragma once
#include "effects/EffectSpawnInfo.h"
#include "platform/Component.h"

namespace sb {

// Plays an effect every time its entity is switched on: a pooled bullet's tracer at each shot,
// the exit portal's glow when it opens. Put it on the effect's own entity (or above it), with a
// system that does not play by itself (`playOnCreate` off), so every play goes through the
// effects manager.
class EffectOnActivate final : public Component {
public:
    std::string_view TypeName() const override { return "EffectOnActivate"; }
    void Reflect(Fields& f) override;

    EffectSpawnInfo effect;

protected:
    void OnActivate() override;
};

} // namespace sb
