#pragma once
#include "periphery/SpawnSettingsBase.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace sb {

// Lets a designer capture an entity's placement while editing: assigning `targetObject` records
// it into the concrete kind's settings and clears the field again, a one-shot capture. The record
// is saved with the component and can be applied to any entity later.
class ObjectSpawnBase : public Component {
public:
    void Reflect(Fields& f) override;

    void ApplySettings(Entity& target);

    Ref<Entity> targetObject;

protected:
    virtual SpawnSettingsBase& SpawnSettings() = 0;
    void OnEdited() override;
};

} // namespace sb
