/*
 * Shifts a line's texture offset a little on each unscaled tick of the shared updater. Activation
 * subscribes to the ticks, start finds the line renderer, and the running offset is kept here and
 * copied to the renderer.
 */
#include "presentation/MoveTrajectory.h"

#include "core/CustomUpdater.h"
#include "core/NeededRef.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/render/LineRenderer.h"

namespace sb {

void MoveTrajectory::Reflect(Fields& f) { f("speed", speed); }

void MoveTrajectory::OnActivate() {
    if (auto* updater = CustomUpdater::Instance()) subscriptions += updater->ListenUnscaled(*this);
}

// It scrolls the texture of a LineRenderer on the same entity.
void MoveTrajectory::OnStart() {
    lineRend = Ref<LineRenderer>(GetComponent<LineRenderer>());
    Needed(lineRend, *this, "lineRend");
}

void MoveTrajectory::CustomUpdate(float deltaTime) {
    // At speed 2, a tick of 0.5 s moves the offset by -1 in x.
    tempOffset += Vec2(-1, 0) * speed * deltaTime;
    if (LineRenderer* l = lineRend.Get()) l->textureOffset = tempOffset;
}

SB_REGISTER_COMPONENT(MoveTrajectory);

} // namespace sb
