#pragma once
#include "periphery/ObjectSpawnBase.h"
#include "periphery/TransformSpawnSettings.h"

namespace sb {

// Captures and re-applies a world position and rotation.
class ObjectSpawnTransform : public ObjectSpawnBase {
public:
    void Reflect(Fields& f) override;

    TransformSpawnSettings spawnSettings; // saved with the component; written by the capture

protected:
    SpawnSettingsBase& SpawnSettings() override { return spawnSettings; }
};

} // namespace sb
