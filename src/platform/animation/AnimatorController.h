#pragma once
#include "platform/DataAsset.h"
#include "platform/Ref.h"
#include "platform/animation/AnimationClip.h"

#include <string>
#include <string_view>
#include <vector>

namespace sb {

class Fields;

// One state of the machine: a clip played at `speed` (1 = as authored). A state without a clip is
// an empty state: it poses nothing and counts as finished at once, for exit-time transitions.
struct AnimatorState {
    std::string name;
    Ref<AnimationClip> clip;
    float speed = 1;
    void Reflect(Fields& f);
};

// A way from one state (or from "Any" state) to another. It is taken when its trigger is set (if
// it names one) and, with `hasExitTime`, when the from-state's clip has reached its end: at each
// loop end of a looping clip, or from the end onwards for a clip that plays once. `duration` is a
// crossfade in seconds; 0 cuts. `canTransitionToSelf` (Any transitions only): false keeps an Any
// transition from restarting the state it leads to.
struct AnimatorTransition {
    std::string from;
    std::string to;
    std::string trigger;
    bool hasExitTime = false;
    float duration = 0;
    bool canTransitionToSelf = true;
    void Reflect(Fields& f);

    // Resolved at load.
    int fromState = -1; // -1: Any
    int toState = -1;
    int triggerIndex = -1; // -1: no trigger
};

// The state machine behind every animator that uses it: states, the default state and the
// transitions. Names are resolved to indices at load, so playing never compares strings; a
// name that matches no state is a load error that points at the field.
class AnimatorController final : public DataAsset {
public:
    static constexpr std::string_view AnyState = "Any";

    std::vector<AnimatorState> states;
    std::string defaultState; // empty: the first state
    std::vector<AnimatorTransition> transitions;

    void Reflect(Fields& f) override;

    int StateIndex(std::string_view name) const; // -1 when there is none
    int DefaultStateIndex() const { return default_; }
    // Every trigger named by a transition, in order of first use; a trigger's index is its position.
    const std::vector<std::string>& TriggerNames() const { return triggerNames_; }
    int TriggerIndex(std::string_view name) const;
    // Transition indices in the order they are tried: Any transitions first, then the state's own.
    const std::vector<int>& AnyTransitions() const { return any_; }
    const std::vector<int>& TransitionsFrom(int state) const { return from_[static_cast<size_t>(state)]; }

private:
    void Resolve(Fields& f);

    int default_ = 0;
    std::vector<std::string> triggerNames_;
    std::vector<int> any_;
    std::vector<std::vector<int>> from_;
};

} // namespace sb
