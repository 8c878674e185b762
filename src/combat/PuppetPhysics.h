#pragma once
#include "platform/Component.h"

namespace sb {

// Marks an entity as part of a character's puppet. It carries no data and does nothing; level
// templates place it, so it has to exist as a type.
class PuppetPhysics : public Component {};

} // namespace sb
