#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"

#include <vector>

namespace sb {

class ParticleSystem;

// Groups the particle systems of one effect so they can be replayed together.
class Effect final : public Component {
public:
    std::vector<Ref<ParticleSystem>> particleSystems;

    void Reflect(Fields& f) override;
    void Replay();
    // Refills the list with every particle system on this entity and its active descendants.
    void ReloadParticleSystems();
};

} // namespace sb
