#include "platform/animation/Animator.h"

#include "platform/Entity.h"
#include "platform/Log.h"
#include "platform/Reflect.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "platform/animation/AnimationSystem.h"

#include <algorithm>

namespace sb {

namespace {
// Bounds the work of one advance: loop ends and state changes within a single frame. Only a clip
// far shorter than a frame (or a ring of exit-time states) gets near it; the rest of that frame's
// time is then dropped rather than spun through.
constexpr int kMaxPassesPerAdvance = 64;
} // namespace

void Animator::Reflect(Fields& f) {
    f("controller", controller);
    f("speed", speed);
    f.Require(speed >= 0, "speed", "must not be negative");
}

// ---------------------------------------------------------------------------------------------
// Binding: the controller's names and paths turned into indices, once per controller.

bool Animator::Bind() {
    const AnimatorController* c = controller.Get();
    if (c == bound_) return c != nullptr;
    ++epoch_;
    // A new controller starts from the authored pose, not from wherever the old one left the bones.
    for (Bone& b : bones_) {
        if (Transform* t = b.transform.Get()) {
            t->SetLocalRotation(b.restRotation);
            if (b.animatesPosition) t->SetLocalPosition(b.restPosition);
        }
    }
    bound_ = c;
    bones_.clear();
    bindings_.clear();
    triggers_.clear();
    state_ = -1;
    fadeDuration_ = 0;
    if (!c) return false;

    triggers_.assign(c->TriggerNames().size(), 0);
    bindings_.resize(c->states.size());
    for (size_t s = 0; s < c->states.size(); ++s) {
        const AnimationClip* clip = c->states[s].clip.Get();
        if (!clip) continue;
        StateBinding& b = bindings_[s];
        for (const AnimationTrack& track : clip->tracks) {
            const int bone = BoneIndex(track.bone, *clip);
            if (bone >= 0 && !track.positionKeys.empty()) bones_[static_cast<size_t>(bone)].animatesPosition = true;
            b.trackBone.push_back(bone);
        }
        for (const AnimationEvent& e : clip->events) b.eventChannel.push_back(ChannelIndex(e.name));
    }
    return true; // the default state is entered by the caller, which can tell the listeners

}

int Animator::BoneIndex(const std::string& path, const AnimationClip& clip) {
    for (size_t i = 0; i < bones_.size(); ++i)
        if (bones_[i].path == path) return bones_[i].transform ? static_cast<int>(i) : -1;
    Bone b;
    b.path = path;
    Transform* t = GetTransform().Find(path);
    if (t) {
        b.transform = Ref<Transform>(t);
        b.restRotation = b.rotation = t->LocalRotation();
        b.restPosition = b.position = t->LocalPosition();
    } else {
        Log::Warning("Animator on '" + GetEntity().Name() + "': no bone '" + path + "' for clip '" + clip.AssetPath() +
                     "'; its track is skipped");
    }
    bones_.push_back(std::move(b));
    return t ? static_cast<int>(bones_.size() - 1) : -1;
}

int Animator::ChannelIndex(std::string_view name) {
    for (size_t i = 0; i < channels_.size(); ++i)
        if (channels_[i]->name == name) return static_cast<int>(i);
    auto c = std::make_unique<Channel>();
    c->name = std::string(name);
    channels_.push_back(std::move(c));
    return static_cast<int>(channels_.size() - 1);
}

// ---------------------------------------------------------------------------------------------
// Triggers and queries

int Animator::TriggerIndex(std::string_view name) {
    if (!Bind()) return -1;
    return bound_->TriggerIndex(name);
}

void Animator::WarnUnknownTrigger(std::string_view name) {
    if (!bound_) return; // no controller yet: nothing to be wrong about
    if (std::find(warnedTriggers_.begin(), warnedTriggers_.end(), name) != warnedTriggers_.end()) return;
    warnedTriggers_.emplace_back(name);
    Log::Warning("Animator on '" + GetEntity().Name() + "': controller '" + bound_->AssetPath() +
                 "' has no trigger '" + std::string(name) + "'");
}

void Animator::SetTrigger(std::string_view name) {
    const int i = TriggerIndex(name);
    if (i < 0) WarnUnknownTrigger(name);
    else SetTrigger(i);
}

void Animator::ResetTrigger(std::string_view name) {
    const int i = TriggerIndex(name);
    if (i < 0) WarnUnknownTrigger(name);
    else ResetTrigger(i);
}

void Animator::SetTrigger(int index) {
    if (Bind() && index >= 0 && static_cast<size_t>(index) < triggers_.size()) triggers_[static_cast<size_t>(index)] = 1;
}

void Animator::ResetTrigger(int index) {
    if (Bind() && index >= 0 && static_cast<size_t>(index) < triggers_.size()) triggers_[static_cast<size_t>(index)] = 0;
}

bool Animator::IsTriggerSet(std::string_view name) const {
    if (!bound_ || bound_ != controller.Get()) return false;
    const int i = bound_->TriggerIndex(name);
    return i >= 0 && triggers_[static_cast<size_t>(i)] != 0;
}

std::string_view Animator::CurrentStateName() const {
    if (!bound_ || state_ < 0) return {};
    return bound_->states[static_cast<size_t>(state_)].name;
}

float Animator::NormalizedTime() const {
    if (!bound_ || state_ < 0) return 0;
    const AnimationClip* clip = bound_->states[static_cast<size_t>(state_)].clip.Get();
    if (!clip) return 1; // an empty state is over as soon as it starts
    const float inClip = math::Clamp01(time_ / clip->length);
    return clip->loop ? static_cast<float>(loops_) + inClip : inClip;
}

// ---------------------------------------------------------------------------------------------
// Events

Animator::EventToken Animator::RegisterEvent(std::string_view name, std::function<void()> operation) {
    const int channel = ChannelIndex(name);
    const uint64_t token = channels_[static_cast<size_t>(channel)]->event.Subscribe(std::move(operation));
    return (static_cast<uint64_t>(channel + 1) << 32) | (token & 0xFFFFFFFFu);
}

void Animator::UnregisterEvent(EventToken token) {
    const uint64_t channel = token >> 32;
    if (channel == 0 || channel > channels_.size()) return;
    channels_[channel - 1]->event.Unsubscribe(token & 0xFFFFFFFFu);
}

Subscription Animator::ListenEvent(std::string_view name, std::function<void()> operation) {
    return channels_[static_cast<size_t>(ChannelIndex(name))]->event.Listen(std::move(operation));
}

bool Animator::Interrupted(uint32_t epoch) const {
    return epoch != epoch_ || !IsActiveAndEnabled() || controller.Get() != bound_;
}

// Fires the events of [from, to] (from excluded unless includeFrom) in time order. False when a
// handler stopped this advance: it disabled the animator, swapped its controller or restarted it.
bool Animator::FireEvents(const AnimationClip& clip, float from, float to, bool includeFrom, uint32_t epoch) {
    const std::vector<AnimationEvent>& events = clip.events;
    for (size_t i = 0; i < events.size(); ++i) {
        const float t = events[i].time;
        if (t > to) break;
        if (t < from || (t == from && !includeFrom)) continue;
        const int channel = bindings_[static_cast<size_t>(state_)].eventChannel[i];
        channels_[static_cast<size_t>(channel)]->event.Raise();
        if (Interrupted(epoch)) return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// States and transitions

void Animator::Restart() {
    fadeDuration_ = 0;
    Enter(bound_->DefaultStateIndex(), 0);
}

void Animator::Enter(int state, float crossfade) {
    if (crossfade > 0) {
        // The fade starts from the pose on the bones now, whatever the previous state was doing.
        for (Bone& b : bones_) {
            if (Transform* t = b.transform.Get()) {
                b.fromRotation = t->LocalRotation();
                b.fromPosition = t->LocalPosition();
            }
        }
        fadeElapsed_ = 0;
    }
    fadeDuration_ = crossfade;
    state_ = state;
    time_ = 0;
    loops_ = 0;
    includeStart_ = true;
    OnStateEntered.Raise(bound_->states[static_cast<size_t>(state)].name);
}

bool Animator::AtClipEnd() const {
    const AnimationClip* clip = bound_->states[static_cast<size_t>(state_)].clip.Get();
    return !clip || (!clip->loop && time_ >= clip->length);
}

// Any-state transitions first, then the current state's, each in authored order; the first whose
// conditions hold is taken and consumes its trigger. An Any transition into the current state
// restarts it (unless it says canTransitionToSelf: false).
bool Animator::TryTransition(bool atClipEnd) {
    const AnimatorController& c = *bound_;
    auto eligible = [&](const AnimatorTransition& t) {
        if (t.triggerIndex >= 0 && !triggers_[static_cast<size_t>(t.triggerIndex)]) return false;
        if (t.hasExitTime && !atClipEnd) return false;
        if (t.fromState < 0 && !t.canTransitionToSelf && t.toState == state_) return false;
        return true;
    };
    auto take = [&](const AnimatorTransition& t) {
        if (t.triggerIndex >= 0) triggers_[static_cast<size_t>(t.triggerIndex)] = 0;
        Enter(t.toState, t.duration);
    };
    for (int i : c.AnyTransitions()) {
        const AnimatorTransition& t = c.transitions[static_cast<size_t>(i)];
        if (eligible(t)) {
            take(t);
            return true;
        }
    }
    for (int i : c.TransitionsFrom(state_)) {
        const AnimatorTransition& t = c.transitions[static_cast<size_t>(i)];
        if (eligible(t)) {
            take(t);
            return true;
        }
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The frame's advance

void Animator::OnActivate() {
    if (Bind()) {
        Restart();
        Pose();
    }
    AnimationSystem::Get().Add(*this);
}

void Animator::OnDeactivate() {
    ++epoch_;
    if (AnimationSystem* s = AnimationSystem::Current()) s->Remove(*this);
}

// Transitions are checked at the start of the advance and at every clip end it reaches; time left
// over at a clip end carries into the next loop or the next state, so a long frame lands where a
// run of short frames would, with every event in between fired once, in order.
void Animator::Advance(float frameTime) {
    if (advancing_ || !IsActiveAndEnabled() || !Bind()) return;
    const float dt = frameTime * speed;
    if (!(dt > 0)) return;
    advancing_ = true;
    struct Clear {
        bool& flag;
        ~Clear() { flag = false; }
    } clear{advancing_};
    if (state_ < 0) Restart(); // the controller was assigned (or swapped) after activation
    const uint32_t epoch = epoch_;
    if (Interrupted(epoch)) return;
    const AnimatorController& c = *bound_;

    if (TryTransition(AtClipEnd()) && Interrupted(epoch)) return;
    float remaining = dt; // animator seconds still to play
    for (int pass = 0; remaining > 0 && pass < kMaxPassesPerAdvance; ++pass) {
        const AnimatorState& s = c.states[static_cast<size_t>(state_)];
        const AnimationClip* clip = s.clip.Get();
        if (!clip) {
            // An empty state ends at once; leave it if an exit-time transition says so.
            if (!TryTransition(true)) break;
            if (Interrupted(epoch)) return;
            continue;
        }
        if (!(s.speed > 0) || (!clip->loop && time_ >= clip->length)) break; // holding still or at the end
        const float from = time_;
        const bool includeFrom = includeStart_;
        includeStart_ = false;
        const float to = time_ + remaining * s.speed;
        if (to < clip->length) {
            time_ = to;
            fadeElapsed_ += remaining;
            remaining = 0;
            if (!FireEvents(*clip, from, to, includeFrom, epoch)) return;
            break;
        }
        // The clip ends within this advance.
        const float used = (clip->length - from) / s.speed;
        remaining = std::max(0.0f, remaining - used);
        fadeElapsed_ += used;
        time_ = clip->length;
        if (!FireEvents(*clip, from, clip->length, includeFrom, epoch)) return;
        if (clip->loop) ++loops_;
        if (TryTransition(true)) {
            if (Interrupted(epoch)) return;
            continue;
        }
        if (!clip->loop) break;
        time_ = 0;
        includeStart_ = true;
    }
    fadeElapsed_ += remaining; // a state holding still still finishes its crossfade
    Pose();
}

void Animator::Pose() {
    if (!bound_ || state_ < 0) return;
    for (Bone& b : bones_) {
        b.rotation = b.restRotation;
        b.position = b.restPosition;
    }
    const AnimationClip* clip = bound_->states[static_cast<size_t>(state_)].clip.Get();
    if (clip) {
        const std::vector<int>& trackBone = bindings_[static_cast<size_t>(state_)].trackBone;
        for (size_t i = 0; i < clip->tracks.size(); ++i) {
            if (trackBone[i] < 0) continue;
            const AnimationTrack& track = clip->tracks[i];
            Bone& b = bones_[static_cast<size_t>(trackBone[i])];
            if (!track.keys.empty()) b.rotation = AnimationClip::Sample(track.keys, time_);
            if (!track.positionKeys.empty()) b.position = AnimationClip::Sample(track.positionKeys, time_);
        }
    }
    float w = 1;
    if (fadeDuration_ > 0) {
        w = math::Clamp01(fadeElapsed_ / fadeDuration_);
        if (w >= 1) fadeDuration_ = 0;
    }
    for (Bone& b : bones_) {
        Transform* t = b.transform.Get(); // a bone destroyed since binding is simply left out
        if (!t) continue;
        t->SetLocalRotation(w < 1 ? math::Slerp(b.fromRotation, b.rotation, w) : b.rotation);
        if (b.animatesPosition) t->SetLocalPosition(w < 1 ? math::Lerp(b.fromPosition, b.position, w) : b.position);
    }
}

SB_REGISTER_COMPONENT(Animator);

} // namespace sb
