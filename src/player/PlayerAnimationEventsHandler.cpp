/*
 * Ties two named animator events to this component's attack methods while it is active, and unties
 * them on deactivation.
 */
#include "player/PlayerAnimationEventsHandler.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/animation/Animator.h"

namespace sb {

void PlayerAnimationEventsHandler::Reflect(Fields& f) { f("animator", animator); }

void PlayerAnimationEventsHandler::OnActivate() {
    Animator* a = animator ? animator.Get() : GetComponent<Animator>();
    if (!a) return;
    // Remembers the animator actually used, set or found, so OnDeactivate gives both tokens back
    // to that one even if the field has changed since.
    registeredWith_ = Ref<Animator>(a);
    startToken_ = a->RegisterEvent(AttackStartEventName, [this] { AttackAnimationStart(); });
    endToken_ = a->RegisterEvent(AttackEndEventName, [this] { AttackAnimationEnded(); });
}

void PlayerAnimationEventsHandler::OnDeactivate() {
    if (Animator* a = registeredWith_.Get()) {
        a->UnregisterEvent(startToken_);
        a->UnregisterEvent(endToken_);
    }
    registeredWith_ = nullptr;
}

SB_REGISTER_COMPONENT(PlayerAnimationEventsHandler);

} // namespace sb
