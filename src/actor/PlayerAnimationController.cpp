#include "actor/PlayerAnimationController.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/animation/Animator.h"

namespace sb {

void PlayerAnimationController::Reflect(Fields& f) { f("animation", animation); }

void PlayerAnimationController::PlayAnimation(const char* triggerName) {
    if (Animator* a = animation.Get()) a->SetTrigger(triggerName);
}

SB_REGISTER_COMPONENT(PlayerAnimationController);

} // namespace sb
