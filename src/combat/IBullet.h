#pragma once
#include "platform/Event.h"

namespace sb {

// A projectile as its shooter sees it: it reports its own end, and the shooter can end it.
class IBullet {
public:
    virtual ~IBullet() = default;

    // Raised once per flight, with the bullet, when it is destroyed.
    virtual Event<IBullet*>& OnDestroyed() = 0;
    // Ends the flight now, as a destroying contact would (an exploding bullet explodes).
    virtual void Dispose() = 0;
};

} // namespace sb
