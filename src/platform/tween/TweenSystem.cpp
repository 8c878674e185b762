#include "platform/tween/TweenSystem.h"

#include "platform/Engine.h"
#include "platform/Object.h"
#include "platform/tween/Tween.h"

#include <cmath>
#include <utility>

namespace sb {

namespace {
TweenSystem* gSystem = nullptr;

// Generations come from one counter for the whole process rather than per slot, so a handle kept
// from an earlier run (an earlier Engine) can never name a tween of the current one.
uint32_t gLastGeneration = 0;
uint32_t NextGeneration() {
    if (++gLastGeneration == 0) ++gLastGeneration; // 0 is the default handle's
    return gLastGeneration;
}

// Frame deltas add up in floating point; without a little slack a 0.5 s tween at 1/60 s frames
// could finish one frame late because the sum of thirty deltas lands a hair below 0.5.
constexpr double kFinishTolerance = 1e-6;
} // namespace

TweenSystem::TweenSystem(Engine&) {
    gSystem = this;
    order_.reserve(64);
    freeList_.reserve(64);
    dying_.reserve(64);
}

TweenSystem::~TweenSystem() {
    if (gSystem == this) gSystem = nullptr;
}

TweenSystem* TweenSystem::Current() { return gSystem; }

TweenSystem& TweenSystem::Get() {
    if (!gSystem) {
        Engine& e = Engine::Current();
        e.AddSystem<TweenSystem>(e);
    }
    return *gSystem;
}

TweenHandle TweenSystem::Create(Vec3 from, Vec3 to, float duration, std::function<void(float)> applyFloat,
                                std::function<void(Vec3)> applyVector) {
    uint32_t index;
    if (!freeList_.empty()) {
        index = freeList_.back();
        freeList_.pop_back();
    } else {
        index = static_cast<uint32_t>(records_.size());
        records_.emplace_back();
    }
    Record& r = records_[index];
    r.generation = NextGeneration();
    r.state = State::Running;
    r.ease = Ease::OutQuad;
    r.unscaled = false;
    r.hasTarget = false;
    r.from = from;
    r.to = to;
    r.duration = duration > 0 ? duration : 0; // also catches NaN
    r.elapsed = 0;
    r.applyFloat = std::move(applyFloat);
    r.applyVector = std::move(applyVector);
    r.onComplete = nullptr;
    order_.push_back(index);
    ++activeCount_;
    return TweenHandle(index, r.generation);
}

TweenSystem::Record* TweenSystem::Find(TweenHandle h) {
    if (h.generation_ == 0 || h.index_ >= records_.size()) return nullptr;
    Record& r = records_[h.index_];
    return r.generation == h.generation_ && r.state == State::Running ? &r : nullptr;
}

const TweenSystem::Record* TweenSystem::Find(TweenHandle h) const {
    return const_cast<TweenSystem*>(this)->Find(h);
}

void TweenSystem::SetEase(TweenHandle h, Ease ease) {
    if (Record* r = Find(h)) r->ease = ease;
}
void TweenSystem::SetUnscaled(TweenHandle h, bool unscaled) {
    if (Record* r = Find(h)) r->unscaled = unscaled;
}
void TweenSystem::SetOnComplete(TweenHandle h, std::function<void()> onComplete) {
    if (Record* r = Find(h)) r->onComplete = std::move(onComplete);
}
void TweenSystem::SetTarget(TweenHandle h, const Object& target) {
    if (Record* r = Find(h)) {
        r->hasTarget = true;
        r->targetSlot = target.SlotIndex();
        r->targetGeneration = target.Generation();
    }
}

void TweenSystem::Kill(TweenHandle h, bool complete) {
    if (Record* r = Find(h)) Finish(*r, complete);
}

void TweenSystem::KillAll(bool complete) {
    // Callbacks of completed tweens may start new ones; those are not part of "all".
    const size_t n = order_.size();
    ++callbackDepth_;
    for (size_t i = 0; i < n; ++i) {
        Record& r = records_[order_[i]];
        if (r.state == State::Running) Finish(r, complete);
    }
    --callbackDepth_;
    Sweep();
}

void TweenSystem::Apply(Record& r, float fraction) {
    const float e = EaseValue(r.ease, fraction);
    ++callbackDepth_;
    if (r.applyFloat) {
        r.applyFloat(std::lerp(r.from.x, r.to.x, e));
    } else if (r.applyVector) {
        r.applyVector(Vec3(std::lerp(r.from.x, r.to.x, e), std::lerp(r.from.y, r.to.y, e),
                           std::lerp(r.from.z, r.to.z, e)));
    }
    --callbackDepth_;
}

// The record goes stale before any callback runs, so a callback that asks about or kills its own
// tween sees it finished, and nothing runs twice.
void TweenSystem::Finish(Record& r, bool complete) {
    r.state = State::Dead;
    --activeCount_;
    if (complete) {
        ++callbackDepth_;
        if (r.applyFloat) r.applyFloat(r.to.x);
        else if (r.applyVector) r.applyVector(r.to);
        if (r.onComplete) r.onComplete();
        --callbackDepth_;
    }
    Sweep();
}

// Returns finished records to the pool. Never while a callback runs or a tick walks the list: the
// callback being run lives in one of these records.
void TweenSystem::Sweep() {
    if (ticking_ || sweeping_ || callbackDepth_ > 0) return;
    sweeping_ = true;
    size_t out = 0;
    for (size_t i = 0; i < order_.size(); ++i) {
        const uint32_t index = order_[i];
        if (records_[index].state == State::Running) order_[out++] = index;
        else dying_.push_back(index);
    }
    order_.resize(out);
    // Destroying a callback can run arbitrary destructors (captured handles, shared state), which
    // may call back into the library; by now the lists are consistent, so they may.
    for (size_t i = 0; i < dying_.size(); ++i) {
        Record& r = records_[dying_[i]];
        auto applyFloat = std::move(r.applyFloat);
        auto applyVector = std::move(r.applyVector);
        auto onComplete = std::move(r.onComplete);
        r.applyFloat = nullptr;
        r.applyVector = nullptr;
        r.onComplete = nullptr;
        r.state = State::Free;
        freeList_.push_back(dying_[i]);
    }
    dying_.clear();
    sweeping_ = false;
}

void TweenSystem::AfterUpdates(float frameTime, float realFrameTime) {
    ticking_ = true;
    // Tweens created by callbacks during this pass join at the end of the list and wait for the
    // next frame: their creation is part of this frame's work, not of its elapsed time.
    const size_t n = order_.size();
    for (size_t i = 0; i < n; ++i) {
        Record& r = records_[order_[i]];
        if (r.state != State::Running) continue;
        if (r.hasTarget && !ObjectSlots::Alive(r.targetSlot, r.targetGeneration)) {
            Finish(r, false);
            continue;
        }
        const float dt = r.unscaled ? realFrameTime : frameTime;
        // A zero delta stays zero even at an infinite library scale (1 / a frozen game scale).
        r.elapsed += dt > 0 ? static_cast<double>(dt) * timeScale_ : 0.0;
        if (r.elapsed + kFinishTolerance >= r.duration) {
            Finish(r, true);
        } else {
            Apply(r, static_cast<float>(r.elapsed / r.duration));
        }
    }
    ticking_ = false;
    Sweep();
}

// ---------------------------------------------------------------------------------------------
// The facade and the handle

TweenHandle Tween::Float(float from, float to, float duration, std::function<void(float)> apply) {
    return TweenSystem::Get().Create(Vec3(from, 0, 0), Vec3(to, 0, 0), duration, std::move(apply), nullptr);
}

TweenHandle Tween::Vector(Vec3 from, Vec3 to, float duration, std::function<void(Vec3)> apply) {
    return TweenSystem::Get().Create(from, to, duration, nullptr, std::move(apply));
}

bool Tween::IsActive(TweenHandle handle) {
    const TweenSystem* s = TweenSystem::Current();
    return s && s->IsActive(handle);
}

void Tween::Kill(TweenHandle handle, bool complete) {
    if (TweenSystem* s = TweenSystem::Current()) s->Kill(handle, complete);
}

void Tween::KillAll(bool complete) {
    if (TweenSystem* s = TweenSystem::Current()) s->KillAll(complete);
}

void Tween::SetTimeScale(float scale) { TweenSystem::Get().SetTimeScale(scale); }

float Tween::TimeScale() {
    const TweenSystem* s = TweenSystem::Current();
    return s ? s->TimeScale() : 1.0f;
}

int Tween::ActiveCount() {
    const TweenSystem* s = TweenSystem::Current();
    return s ? s->ActiveCount() : 0;
}

TweenHandle TweenHandle::SetEase(Ease ease) const {
    if (TweenSystem* s = TweenSystem::Current()) s->SetEase(*this, ease);
    return *this;
}
TweenHandle TweenHandle::SetUnscaled(bool unscaled) const {
    if (TweenSystem* s = TweenSystem::Current()) s->SetUnscaled(*this, unscaled);
    return *this;
}
TweenHandle TweenHandle::OnComplete(std::function<void()> onComplete) const {
    if (TweenSystem* s = TweenSystem::Current()) s->SetOnComplete(*this, std::move(onComplete));
    return *this;
}
TweenHandle TweenHandle::SetTarget(const Object& target) const {
    if (TweenSystem* s = TweenSystem::Current()) s->SetTarget(*this, target);
    return *this;
}
bool TweenHandle::IsActive() const { return Tween::IsActive(*this); }
void TweenHandle::Kill(bool complete) const { Tween::Kill(*this, complete); }

} // namespace sb
