#pragma once
#include "platform/Component.h"

namespace sb {

class ParticleSystem;

// What an effect does to the picture besides its particles: sits on an effect's particle system
// and, at every play of it (in place or a copy, a replay included), kicks the camera's shake and
// asks for a hit-stop. So a blast shakes because its blow-up effect carries one of these, and a
// kill holds the picture because its burst does. "Reduce motion" turns both off.
class JuiceCue final : public Component {
public:
    std::string_view TypeName() const override { return "JuiceCue"; }
    void Reflect(Fields& f) override;

    float shake = 0;          // world units at the kick
    float shakeTime = 0.3f;   // real seconds to fade out
    int hitStopFrames = 0;    // real frames the picture holds

    // What a play of the effect does; the particle system's play calls it.
    void Fire() const;

protected:
    void Prewarm() override;
    void OnCreate() override;
    void OnActivate() override;

private:
    void ParticlesOnPlay() { Fire(); }
    ParticleSystem* particles_ = nullptr;
};

} // namespace sb
