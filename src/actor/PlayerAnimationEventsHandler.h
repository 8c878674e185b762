#pragma once
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"

#include <cstdint>

namespace sb {

class Animator;

// Relays the moments the attack clips mark: the start and the end of the swing. The clips call
// "AttackAnimationStart" and "AttackAnimationEnded" by name on the animator, which this component
// answers while it is active.
class PlayerAnimationEventsHandler final : public Component {
public:
    static constexpr const char* AttackStartEventName = "AttackAnimationStart";
    static constexpr const char* AttackEndEventName = "AttackAnimationEnded";

    Ref<Animator> animator; // empty: the animator on this entity

    Event<> OnAttackStartedEvent;
    Event<> OnAttackEndedEvent;

    void Reflect(Fields& f) override;

    void AttackAnimationStart() { OnAttackStartedEvent.Raise(); }
    void AttackAnimationEnded() { OnAttackEndedEvent.Raise(); }

protected:
    void OnActivate() override;
};

} // namespace sb
