#pragma once
#include "platform/EngineSystem.h"
#include "platform/math/Math.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenHandle.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

namespace sb {

class Engine;

// Contract of the tween callbacks (apply and on-complete): they run at frame step 9, one tween at
// a time in creation order, and may create tweens (they tick from the next frame), kill any tween
// (their own is already finished when on-complete runs, so killing it does nothing), and do what
// a component hook may (Component.h). A tween whose target object is gone ends without its
// callbacks. Callbacks are destroyed only after the pass, never while one of them runs.
//
// Runs the tweens of one engine at frame step 9. Records live in a pool that is reused once
// warm, so steady play allocates nothing beyond the callbacks handed in at creation. Records sit
// in a deque because callbacks run while other tweens are created: the record whose callback is
// running must not move.
class TweenSystem final : public EngineSystem {
public:
    explicit TweenSystem(Engine& engine);
    ~TweenSystem() override;

    // The current engine's system, created on first use; Current() is null until then.
    static TweenSystem& Get();
    static TweenSystem* Current();

    TweenHandle Create(Vec3 from, Vec3 to, float duration, std::function<void(float)> applyFloat,
                       std::function<void(Vec3)> applyVector);
    bool IsActive(TweenHandle h) const { return Find(h) != nullptr; }
    void Kill(TweenHandle h, bool complete);
    void KillAll(bool complete);
    void SetEase(TweenHandle h, Ease ease);
    void SetUnscaled(TweenHandle h, bool unscaled);
    void SetOnComplete(TweenHandle h, std::function<void()> onComplete);
    void SetTarget(TweenHandle h, const Object& target);

    void SetTimeScale(float scale) { timeScale_ = scale >= 0 ? scale : 0; } // NaN fails the test too
    float TimeScale() const { return timeScale_; }
    int ActiveCount() const { return activeCount_; }
    size_t PoolSize() const { return records_.size(); }

    void AfterUpdates(float frameTime, float realFrameTime) override;

private:
    enum class State : uint8_t { Free, Running, Dead };
    struct Record {
        uint32_t generation = 0;
        State state = State::Free;
        Ease ease = Ease::OutQuad;
        bool unscaled = false;
        bool hasTarget = false;
        uint32_t targetSlot = 0;
        uint32_t targetGeneration = 0;
        Vec3 from{0};
        Vec3 to{0};
        double duration = 0;
        double elapsed = 0;
        std::function<void(float)> applyFloat;
        std::function<void(Vec3)> applyVector;
        std::function<void()> onComplete;
    };

    Record* Find(TweenHandle h);
    const Record* Find(TweenHandle h) const;
    void Apply(Record& r, float fraction);
    void Finish(Record& r, bool complete);
    void Sweep();

    std::deque<Record> records_;
    std::vector<uint32_t> freeList_;
    std::vector<uint32_t> order_; // running (or just finished) records in creation order
    std::vector<uint32_t> dying_; // scratch for Sweep
    float timeScale_ = 1.0f;
    int activeCount_ = 0;
    int callbackDepth_ = 0; // inside a tween's callback: records may not be released yet
    bool ticking_ = false;
    bool sweeping_ = false;
};

} // namespace sb
