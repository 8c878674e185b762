#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"

#include <cstdint>

namespace sb {

class HealthComponent;
class PuppetController;

// A target for practice arenas: it stands still and, when its health dies, falls as a ragdoll
// thrown by the fatal blow, as an enemy would.
class TrainingDummy final : public Component {
public:
    Ref<HealthComponent> health;
    Ref<PuppetController> puppetController;

    void Reflect(Fields& f) override;

protected:
    void OnActivate() override;
};

} // namespace sb
