#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"

namespace sb {

class Animator;

// Sets the character animator's triggers by name; shared by the player and the enemies, whose
// animator controllers define these five triggers.
class PlayerAnimationController final : public Component {
public:
    static constexpr const char* IdleTrigger = "IsStopped";
    static constexpr const char* RunTrigger = "IsRunning";
    static constexpr const char* AttackTrigger = "IsAttack";
    static constexpr const char* FallTrigger = "IsFalling";
    static constexpr const char* LandingTrigger = "IsLanding";

    Ref<Animator> animation;

    void Reflect(Fields& f) override;

    void Idle() { PlayAnimation(IdleTrigger); }
    void Run() { PlayAnimation(RunTrigger); }
    void Attack() { PlayAnimation(AttackTrigger); }
    void Fall() { PlayAnimation(FallTrigger); }
    void Landing() { PlayAnimation(LandingTrigger); }

private:
    void PlayAnimation(const char* triggerName);
};

} // namespace sb
