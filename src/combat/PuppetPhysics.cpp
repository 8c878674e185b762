/*
 * Registers the marker as a component type and adds no behaviour.
 */
#include "combat/PuppetPhysics.h"

#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(PuppetPhysics);

} // namespace sb
