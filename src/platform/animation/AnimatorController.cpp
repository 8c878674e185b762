/*
 * Loads an animator's state machine and turns its names into indices. Each Reflect passes the
 * named fields to a Fields visitor; when the controller's runs in Load mode it ends in Resolve,
 * which checks the data and writes the derived indices, trigger names and transition lists.
 * Playback code reads those through the accessors, so they are only as fresh as the last load.
 */
#include "platform/animation/AnimatorController.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

#include <algorithm>

namespace sb {

void AnimatorState::Reflect(Fields& f) {
    f("name", name);
    f("clip", clip);
    f("speed", speed);
}

void AnimatorTransition::Reflect(Fields& f) {
    f("from", from);
    f("to", to);
    f("trigger", trigger);
    f("hasExitTime", hasExitTime);
    f("duration", duration);
    f("canTransitionToSelf", canTransitionToSelf);
}

void AnimatorController::Reflect(Fields& f) {
    f("states", states);
    f("defaultState", defaultState);
    f("transitions", transitions);
    if (f.GetMode() == Fields::Mode::Load) Resolve(f);
}

int AnimatorController::StateIndex(std::string_view name) const {
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].name == name) return static_cast<int>(i);
    return -1;
}

int AnimatorController::TriggerIndex(std::string_view name) const {
    for (size_t i = 0; i < triggerNames_.size(); ++i)
        if (triggerNames_[i] == name) return static_cast<int>(i);
    return -1;
}

void AnimatorController::Resolve(Fields& f) {
    f.Require(!states.empty(), "states", "needs at least one state");
    for (size_t i = 0; i < states.size(); ++i) {
        const std::string at = "states/" + std::to_string(i);
        const std::string& name = states[i].name;
        f.Require(!name.empty(), (at + "/name").c_str(), "must not be empty");
        f.Require(name != AnyState, (at + "/name").c_str(), "\"Any\" is reserved for any-state transitions");
        // StateIndex returns the first match, so a duplicate gives itself away: if states 0 and 2
        // share a name, the look-up for state 2 yields 0.
        f.Require(StateIndex(name) == static_cast<int>(i), (at + "/name").c_str(), "'" + name + "' is used by an earlier state");
        f.Require(states[i].speed >= 0, (at + "/speed").c_str(), "must not be negative");
    }
    default_ = 0;
    if (!defaultState.empty()) {
        default_ = StateIndex(defaultState);
        f.Require(default_ >= 0, "defaultState", "no state '" + defaultState + "'");
        // Keeps DefaultStateIndex from being negative after an unknown name.
        default_ = std::max(default_, 0);
    }

    // Starting from empty lists keeps a repeated load from appending to the previous one's
    // results.
    triggerNames_.clear();
    any_.clear();
    from_.assign(states.size(), {});
    for (size_t i = 0; i < transitions.size(); ++i) {
        AnimatorTransition& t = transitions[i];
        const std::string at = "transitions/" + std::to_string(i);
        // A fromState of -1 stands for Any and for an unknown name alike, so the code below tells
        // them apart by the text of `from`.
        t.fromState = t.from == AnyState ? -1 : StateIndex(t.from);
        t.toState = StateIndex(t.to);
        f.Require(t.from == AnyState || t.fromState >= 0, (at + "/from").c_str(),
                  "no state '" + t.from + "' (or \"Any\")");
        f.Require(t.toState >= 0, (at + "/to").c_str(), "no state '" + t.to + "'");
        f.Require(t.duration >= 0, (at + "/duration").c_str(), "must not be negative");
        // Without a condition the transition would be taken at every check: a state that never plays.
        f.Require(!t.trigger.empty() || t.hasExitTime, at.c_str(), "needs a \"trigger\" or \"hasExitTime\"");
        if (!t.trigger.empty()) {
            t.triggerIndex = TriggerIndex(t.trigger);
            if (t.triggerIndex < 0) {
                // A new name takes the next index and a repeated one shares it: triggers "a", "b",
                // "a" get 0, 1, 0.
                t.triggerIndex = static_cast<int>(triggerNames_.size());
                triggerNames_.push_back(t.trigger);
            }
        }
        // A transition without a target enters neither list, so the indices in any_ and from_ lead
        // to entries with a valid toState.
        if (t.toState < 0) continue;
        if (t.from == AnyState) any_.push_back(static_cast<int>(i));
        else if (t.fromState >= 0) from_[static_cast<size_t>(t.fromState)].push_back(static_cast<int>(i));
    }
}

SB_REGISTER_DATA_ASSET(AnimatorController);

} // namespace sb
