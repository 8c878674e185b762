/*
 * On activation, picks an animator and listens for the two swing events by name, raising this
 * component's own event for each.
 */
#include "actor/PlayerAnimationEventsHandler.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/animation/Animator.h"

namespace sb {

void PlayerAnimationEventsHandler::Reflect(Fields& f) { f("animator", animator); }

void PlayerAnimationEventsHandler::OnActivate() {
    Animator* a = animator ? animator.Get() : GetComponent<Animator>();
    // With neither an assigned animator nor one on this entity, nothing is relayed.
    if (!a) return;
    subscriptions += a->ListenEvent(AttackStartEventName, [this] { AttackAnimationStart(); });
    subscriptions += a->ListenEvent(AttackEndEventName, [this] { AttackAnimationEnded(); });
}

SB_REGISTER_COMPONENT(PlayerAnimationEventsHandler);

} // namespace sb
