#pragma once
#include "platform/EngineSystem.h"

#include <cstddef>
#include <vector>

namespace sb {

class Animator;

// Frame step 8: advances every active, enabled Animator on the frame's scaled time, in the order
// they were activated. Created on first use by the first animator that activates. Animators that
// leave during the pass (an event handler disabling one) are skipped; ones that join during it
// start with the next frame. Nothing is allocated per frame once the list has its capacity.
class AnimationSystem final : public EngineSystem {
public:
    AnimationSystem();
    ~AnimationSystem() override;

    // The current engine's system, created on first use.
    static AnimationSystem& Get();
    static AnimationSystem* Current();

    void Animate(float frameTime) override;

    size_t AnimatorCount() const { return count_; }

    // Called by Animator on activation and deactivation.
    void Add(Animator& a);
    void Remove(Animator& a);

private:
    void Compact();

    std::vector<Animator*> animators_; // null: left during a pass, squeezed out after it
    size_t count_ = 0;
    bool iterating_ = false;
    bool dirty_ = false;
};

} // namespace sb
