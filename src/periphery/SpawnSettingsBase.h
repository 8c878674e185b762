#pragma once
#include "periphery/ISpawnSettings.h"

namespace sb {

class Fields;

// Base of the spawn-settings records saved with a component. Records are plain values: they are
// copied when their component is cloned and reflected as a nested object of its fields.
class SpawnSettingsBase : public ISpawnSettings {
public:
    virtual void Reflect(Fields& f) = 0;

protected:
    SpawnSettingsBase() = default;
    SpawnSettingsBase(const SpawnSettingsBase&) = default;
    SpawnSettingsBase& operator=(const SpawnSettingsBase&) = default;
};

} // namespace sb
