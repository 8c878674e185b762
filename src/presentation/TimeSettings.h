#pragma once
#include "platform/DataAsset.h"

namespace sb {

// Time scales of the slow motion and how fast time eases into them. Every change divides by the
// old and the new scale, and an eased change by its duration, so all must be positive; the
// loader refuses anything else with the field named.
class TimeSettings final : public DataAsset {
public:
    // The physics step shrinks with the scale: far below a thousandth the engine's rounding
    // tolerance outweighs the step and a frame never ends its steps; far above a hundred one
    // step is seconds long and bodies pass through walls.
    static constexpr float MinTimeScale = 0.001f;
    static constexpr float MaxTimeScale = 100.0f;

    float frozenTimeScale = 0.1f;
    float defaultTimeScale = 1;
    float durationToSwitch = 0.2f;
    float durationToSwitchOnDeath = 0.4f;
    float deathTimeScale = 0.2f;
    float winTimeScale = 0.3f;

    float FrozenTimeScale() const { return frozenTimeScale; }
    float DefaultTimeScale() const { return defaultTimeScale; }
    float DurationToSwitch() const { return durationToSwitch; }
    float DurationToSwitchOnDeath() const { return durationToSwitchOnDeath; }
    float DeathTimeScale() const { return deathTimeScale; }
    float WinTimeScale() const { return winTimeScale; }

    void Reflect(Fields& f) override;
};

} // namespace sb
