#pragma once
#include "effects/EffectSpawnInfo.h"
#include "effects/SpawnedEffect.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace sb {

class PlayerMovementController;

// The slash ribbon along a dash: a world-space trail played when the dash starts and stopped
// when it ends, so what it drew fades out along the path instead of vanishing with the stop.
class SlashRibbon final : public Component {
public:
    std::string_view TypeName() const override { return "SlashRibbon"; }
    void Reflect(Fields& f) override;

    Ref<PlayerMovementController> movement;
    EffectSpawnInfo ribbon;

protected:
    void OnActivate() override;

private:
    void MovementOnStart();
    void MovementOnEnd();
    SpawnedEffectHandle played_;
};

} // namespace sb
