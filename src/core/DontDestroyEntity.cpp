/*
 * Has the engine keep this component's entity across loads, from creation on.
 */
#include "core/DontDestroyEntity.h"

#include "platform/Engine.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(DontDestroyEntity);

void DontDestroyEntity::OnCreate() { Engine::Current().KeepAcrossLoads(GetEntity()); }

} // namespace sb
