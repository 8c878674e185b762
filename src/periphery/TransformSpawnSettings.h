#pragma once
#include "periphery/SpawnSettingsBase.h"
#include "platform/math/Math.h"

namespace sb {

// A world position and rotation, recorded from one entity and applied to another whatever its
// parent.
class TransformSpawnSettings : public SpawnSettingsBase {
public:
    TransformSpawnSettings() = default;
    TransformSpawnSettings(const TransformSpawnSettings&) = default;
    TransformSpawnSettings& operator=(const TransformSpawnSettings&) = default;

    void Apply(Entity& obj) const override;
    void Save(const Entity& obj) override;
    void Reflect(Fields& f) override;

    Vec3 position{0, 0, 0};        // world space
    Quat rotation = math::Identity(); // world space
};

} // namespace sb
