/*
 * Sets a named trigger on the referenced animator, the single path behind the header's five public
 * calls.
 */
#include "actor/PlayerAnimationController.h"

#include "core/NeededRef.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/animation/Animator.h"

namespace sb {

void PlayerAnimationController::Reflect(Fields& f) {
    f("animation", animation);
    f.RequireRef("animation", animation, "is required: the animator the triggers are set on");
}

void PlayerAnimationController::PlayAnimation(const char* triggerName) {
    // With no animator to set it on, the trigger is simply dropped.
    if (Animator* a = Needed(animation, *this, "animation")) a->SetTrigger(triggerName);
}

SB_REGISTER_COMPONENT(PlayerAnimationController);

} // namespace sb
