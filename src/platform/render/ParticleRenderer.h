#pragma once
#include "platform/Component.h"
#include "platform/Reflect.h"

#include <string>

namespace sb {

enum class ParticleBlend {
    Alpha,    // smoke, dust: covers what is behind
    Additive, // sparks, glows: brightens what is behind
};

// How the ParticleSystem on the same entity is drawn. Optional: a system without one is drawn
// alpha-blended with "SoftParticle".
class ParticleRenderer final : public Component {
public:
    std::string_view TypeName() const override { return "ParticleRenderer"; }
    void Reflect(Fields& f) override;

    ParticleBlend blendMode = ParticleBlend::Alpha;
    std::string texture = "SoftParticle";
    // Glow: each particle's colour is drawn × (1 + emissive), past what any lit surface reaches, so the post
    // pass's bloom picks it up; 0 draws it as it is.
    float emissive = 0;
};

} // namespace sb

SB_ENUM_NAMES(sb::ParticleBlend, {"Alpha", sb::ParticleBlend::Alpha}, {"Additive", sb::ParticleBlend::Additive});
