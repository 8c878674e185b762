#include "platform/animation/AnimationSystem.h"

#include "platform/Engine.h"
#include "platform/animation/Animator.h"

namespace sb {

namespace {
AnimationSystem* gSystem = nullptr;
} // namespace

AnimationSystem::AnimationSystem() {
    animators_.reserve(128);
    gSystem = this;
}

AnimationSystem::~AnimationSystem() {
    // Animators outlive no engine, but a test may drop its system first; they must not believe
    // they are still listed in a system that is gone.
    for (Animator* a : animators_)
        if (a) a->systemIndex_ = -1;
    if (gSystem == this) gSystem = nullptr;
}

AnimationSystem* AnimationSystem::Current() { return gSystem; }

AnimationSystem& AnimationSystem::Get() {
    if (!gSystem) Engine::Current().AddSystem<AnimationSystem>();
    return *gSystem;
}

void AnimationSystem::Add(Animator& a) {
    if (a.systemIndex_ >= 0) return;
    a.systemIndex_ = static_cast<int32_t>(animators_.size());
    animators_.push_back(&a);
    ++count_;
}

void AnimationSystem::Remove(Animator& a) {
    if (a.systemIndex_ < 0) return;
    animators_[static_cast<size_t>(a.systemIndex_)] = nullptr;
    a.systemIndex_ = -1;
    --count_;
    dirty_ = true;
    if (!iterating_) Compact();
}

// Keeps the activation order, so a frame's animators always advance in the same sequence.
void AnimationSystem::Compact() {
    size_t out = 0;
    for (Animator* a : animators_) {
        if (!a) continue;
        a->systemIndex_ = static_cast<int32_t>(out);
        animators_[out++] = a;
    }
    animators_.resize(out);
    dirty_ = false;
}

void AnimationSystem::Animate(float frameTime) {
    iterating_ = true;
    const size_t n = animators_.size(); // ones added by this pass's callbacks wait for the next frame
    for (size_t i = 0; i < n; ++i) {
        if (Animator* a = animators_[i]) a->Advance(frameTime);
    }
    iterating_ = false;
    if (dirty_) Compact();
}

} // namespace sb
