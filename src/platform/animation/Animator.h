#pragma once
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"
#include "platform/animation/AnimatorController.h"
#include "platform/math/Math.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sb {

class Fields;
class AnimationSystem;

// Plays a controller's state machine on the bones below its entity. Game code steers it with
// named triggers; clips call back into the entity's components through named events. It advances
// once per frame on scaled game time (frame step 8, driven by AnimationSystem), so slow motion
// slows it and a time scale of 0 freezes it, transitions and events included.
//
// Every activation starts the default state at its beginning and poses the bones at once (events
// at time 0 fire in the first advance, when every component of the tree is active). Triggers
// survive deactivation, so one set just before activating is not lost.
//
// Bones are the entities named by the clips' track paths, resolved once; a path that names no
// entity is logged once and skipped. Bones animated by some clip of the controller but not by the
// current one return to the pose they had when the animator first bound them.
class Animator final : public Component {
public:
    Ref<AnimatorController> controller;
    float speed = 1; // multiplies every state's speed; 0 (or less) holds the animator still

    void Reflect(Fields& f) override;

    // Triggers stay set until a transition consumes them. A name the controller does not use is
    // logged once and ignored. The index forms skip the name look-up for callers that cache it.
    void SetTrigger(std::string_view name);
    void ResetTrigger(std::string_view name);
    bool IsTriggerSet(std::string_view name) const;
    int TriggerIndex(std::string_view name); // -1 when the controller has no such trigger
    void SetTrigger(int index);
    void ResetTrigger(int index);

    std::string_view CurrentStateName() const; // "" without a controller
    int CurrentStateIndex() const { return state_; }
    // Progress through the current state's clip: 0 at the start, 1 at its end. A looping clip
    // keeps counting (2.25 = a quarter into the third loop); a clip that plays once stays at 1.
    float NormalizedTime() const;
    bool InTransition() const { return fadeDuration_ > 0; }

    // Registers `operation` under an event name; clip events of that name call it. Components
    // register on activation and unregister on deactivation. Registering or unregistering while
    // events fire is fine; the change applies from the next event. Clip events and OnStateEntered
    // run inside Advance (frame step 8) and may do what a component hook may (Component.h); a
    // handler that disables or deactivates the animator, swaps its controller or sets a trigger
    // that restarts it stops the rest of this advance: no later event of it fires.
    using EventToken = uint64_t;
    EventToken RegisterEvent(std::string_view name, std::function<void()> operation);
    void UnregisterEvent(EventToken token);
    // The same registration held as a handle, which unregisters when reset or destroyed.
    Subscription ListenEvent(std::string_view name, std::function<void()> operation);

    // Raised with the state's name whenever a state is entered, the default one at activation too.
    Event<std::string_view> OnStateEntered;

    // Advances by a frame of scaled game time. Called by AnimationSystem for active, enabled
    // animators; tests may call it directly.
    void Advance(float frameTime);

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class AnimationSystem;

    struct Bone {
        std::string path;
        Ref<Transform> transform;
        Quat restRotation{1, 0, 0, 0};
        Vec3 restPosition{0};
        bool animatesPosition = false;
        Quat fromRotation{1, 0, 0, 0}; // crossfade start
        Vec3 fromPosition{0};
        Quat rotation{1, 0, 0, 0}; // the current clip's pose, before the crossfade
        Vec3 position{0};
    };
    struct StateBinding {
        std::vector<int> trackBone;    // per track: index into bones_, -1 when missing
        std::vector<int> eventChannel; // per clip event: index into channels_
    };
    struct Channel {
        std::string name;
        Event<> event;
    };

    bool Bind();
    int BoneIndex(const std::string& path, const AnimationClip& clip);
    int ChannelIndex(std::string_view name);
    void Restart();
    void Enter(int state, float crossfade);
    bool TryTransition(bool atClipEnd);
    bool AtClipEnd() const;
    bool FireEvents(const AnimationClip& clip, float from, float to, bool includeFrom, uint32_t epoch);
    bool Interrupted(uint32_t epoch) const;
    void Pose();
    void WarnUnknownTrigger(std::string_view name);

    const AnimatorController* bound_ = nullptr;
    std::vector<Bone> bones_;
    std::vector<StateBinding> bindings_;
    std::vector<uint8_t> triggers_;
    std::vector<std::unique_ptr<Channel>> channels_;
    std::vector<std::string> warnedTriggers_;

    int state_ = -1;
    float time_ = 0;           // seconds into the current clip
    int loops_ = 0;            // loop ends passed in the current state
    bool includeStart_ = true; // the next advance also fires events at exactly time_
    float fadeElapsed_ = 0;
    float fadeDuration_ = 0;
    uint32_t epoch_ = 0; // bumped whenever a callback could have invalidated an advance under way
    bool advancing_ = false;
    int32_t systemIndex_ = -1;
};

} // namespace sb
