/*
 * Plays an effect for the length of a dash. Activation disables the effect's own particle system
 * and subscribes to both movement events; the start handler keeps the spawned handle, and the end
 * handler uses it to stop that play.
 */
#include "presentation/SlashRibbon.h"

#include "effects/EffectsUtills.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/particles/ParticleSystem.h"
#include "player/PlayerMovementController.h"

namespace sb {

void SlashRibbon::Reflect(Fields& f) {
    f("movement", movement);
    f("ribbon", ribbon);
    f.RequireRef("movement", movement, "is required: the dash the ribbon follows");
}

void SlashRibbon::OnActivate() {
    EffectsUtills::TryDisable(ribbon.Effect.Get());
    if (PlayerMovementController* m = movement.Get()) {
        subscriptions += m->OnMovementStartEvent.Listen(this, &SlashRibbon::MovementOnStart);
        subscriptions += m->OnMovementEndEvent.Listen(this, &SlashRibbon::MovementOnEnd);
    }
}

void SlashRibbon::MovementOnStart() { played_ = EffectsUtills::Spawn(ribbon); }

// Does nothing when no play was started or when its particle system is already gone.
void SlashRibbon::MovementOnEnd() {
    // Stopped, not switched off: the ribbon drawn so far finishes its life.
    if (played_)
        if (ParticleSystem* ps = played_->Effect.Get()) ps->Stop(true);
}

SB_REGISTER_COMPONENT(SlashRibbon);

} // namespace sb
