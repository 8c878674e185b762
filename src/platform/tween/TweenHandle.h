#pragma once
#include "platform/tween/Ease.h"

#include <cstdint>
#include <functional>

namespace sb {

class Object;

// Names one tween. Like Ref, it is generation-checked: once the tween has completed or been
// killed the handle goes stale, and every call on a stale (or default) handle does nothing, so
// game code may keep handles around without tracking their lives.
//
// The setters return the handle, so options chain onto the creation:
//   zoomTween = Tween::Float(size, target, 0.3f, apply).SetEase(Ease::Linear).OnComplete(done);
class TweenHandle {
public:
    TweenHandle() = default;

    TweenHandle SetEase(Ease ease) const;
    // Advance with real time instead of game time (still multiplied by Tween::TimeScale()).
    TweenHandle SetUnscaled(bool unscaled = true) const;
    // Runs once, right after the final apply, when the tween completes (not when killed without
    // completing).
    TweenHandle OnComplete(std::function<void()> onComplete) const;
    // Ties the tween to an object: once the object is destroyed, the tween is killed silently
    // before its next tick, so an apply that captured the object never reaches a dead one.
    TweenHandle SetTarget(const Object& target) const;

    bool IsActive() const;
    void Kill(bool complete = false) const;

    explicit operator bool() const { return IsActive(); }
    friend bool operator==(TweenHandle, TweenHandle) = default;

    uint32_t Index() const { return index_; }
    uint32_t Generation() const { return generation_; }

private:
    friend class TweenSystem;
    TweenHandle(uint32_t index, uint32_t generation) : index_(index), generation_(generation) {}

    uint32_t index_ = 0;
    uint32_t generation_ = 0; // 0: never named a tween
};

} // namespace sb
