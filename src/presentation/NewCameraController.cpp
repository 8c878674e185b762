#include "presentation/NewCameraController.h"

#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "platform/math/Math.h"
#include "platform/render/Camera.h"
#include "platform/tween/Tween.h"
#include "presentation/CameraShake.h"

#include <cmath>
#include <cstdint>

namespace sb {
namespace {

// The degree conversion the tuning values were made with.
constexpr float kTuningPi = 3.1415927f;
float Radians(float degrees) { return degrees * kTuningPi / 180.0f; }

// How fast the distance animation's factor grows, per real second; it reaches 1 after ~143 s.
constexpr float kDistanceApproachRate = 0.007f;

// Tied to the run that set it, so a controller from an earlier engine is never handed out, and
// held by handle, so a destroyed one reads as none.
struct InstanceSlot {
    uint64_t run = 0;
    Ref<NewCameraController> controller;
};
InstanceSlot& Slot() {
    static InstanceSlot slot;
    return slot;
}

} // namespace

void NewCameraController::Reflect(Fields& f) {
    f("Target", Target);
    f("Distance", Distance);
    f("minDistance", minDistance);
    f("maxDistance", maxDistance);
    f("Angle", Angle);
    f("FollowSpeed", FollowSpeed);
    f("LookSpeed", LookSpeed);
    f("useSmartCamera", useSmartCamera);
    f("kofHorizontal", kofHorizontal);
    f("kofVertical", kofVertical);
    f("startSmart", startSmart);
    f("cam", cam);
    f("maxOrthoSize", maxOrthoSize);
    f("returnOrthoSizeTime", returnOrthoSizeTime);
    f("returnOrthoSizeEase", returnOrthoSizeEase);
    f.Require(minDistance <= maxDistance, "minDistance", "must not exceed maxDistance");
    // Smart mode divides by both; a zero would turn the distance, and so the rig, into NaN.
    f.Require(!useSmartCamera || kofHorizontal != 0, "kofHorizontal", "must be non-zero in smart mode");
    f.Require(!useSmartCamera || kofVertical != 0, "kofVertical", "must be non-zero in smart mode");
}

NewCameraController* NewCameraController::Instance() {
    const InstanceSlot& s = Slot();
    if (s.run == 0 || s.run != Engine::RunId()) return nullptr;
    return s.controller.Get();
}

void NewCameraController::OnActivate() {
    InstanceSlot& s = Slot();
    s.run = Engine::RunId();
    s.controller = Ref<NewCameraController>(this);
}

void NewCameraController::OnDeactivate() {
    // A rig switched on after this one keeps its place.
    InstanceSlot& s = Slot();
    if (s.controller.Get() == this) s.controller = nullptr;
}

void NewCameraController::OnStart() { Reload(); }

void NewCameraController::CaptureDefaultOrthoSize() {
    // Once only: an aim that arrives before the first frame must not make its widened size the
    // default the camera returns to.
    if (defaultCaptured_) return;
    const Camera* c = cam.Get();
    if (!c) return;
    defaultOrthoSize = c->orthographicSize;
    defaultCaptured_ = true;
}

void NewCameraController::ComputeOffsets() {
    z = StartDistance * std::sin(Radians(90 - Angle));
    y = StartDistance * std::sin(Radians(Angle));
}

// The height is taken as an absolute value, so a target below the ground plane (falling in, or a
// sunken level) never puts the camera underneath it.
Vec3 NewCameraController::GoalPosition(const Transform& target) const {
    const Vec3 p = target.Position();
    return {p.x, std::fabs(p.y + y), p.z - z};
}

Quat NewCameraController::LevelRotation() const {
    return math::Euler(GetTransform().LocalEulerAngles().x, 0, 0);
}

void NewCameraController::Reload() {
    CaptureDefaultOrthoSize();
    const Transform* target = Target.Get();
    if (!target) return; // stays where it was authored
    StartDistance = 2 * Distance;
    z = StartDistance * std::cos(Radians(Angle));
    y = StartDistance * std::sin(Radians(Angle));
    Transform& rig = GetTransform();
    rig.SetPosition(GoalPosition(*target));
    rig.SetRotation(LevelRotation());
}

void NewCameraController::OnLateUpdate() {
    const Transform* target = Target.Get();
    if (!target) return;
    const float dt = Time::RealFrameTime();
    Transform& rig = GetTransform();
    // Last frame's shake comes off first, exactly, so the rules below follow from where they put
    // the rig; a rig moved since (a reload) is taken where it now is.
    if (shaken_ && rig.Position() == shakenAt_) rig.SetPosition(unshaken_);
    shaken_ = false;
    if (useSmartCamera && startSmart) {
        const float d = GetMaxDistanceToEnemy();
        Distance = (maxDistance * d / kofVertical + maxDistance * d / kofHorizontal) * 0.5f;
    }
    StartDistance = math::Clamp(math::Lerp(StartDistance, Distance, t), minDistance, maxDistance);
    // Past 1 the lerp above is already at its end; holding t there keeps it from growing forever.
    t = std::fmin(t + kDistanceApproachRate * dt, 1.0f);
    ComputeOffsets();

    rig.SetPosition(math::Lerp(rig.Position(), GoalPosition(*target), dt * FollowSpeed));
    rig.SetRotation(math::Nlerp(rig.Rotation(), LevelRotation(), dt * LookSpeed));

    // The shake goes on top, across the view, after the rules and in real time.
    const Vec2 kick = CameraShake::Advance(dt);
    if (kick.x != 0 || kick.y != 0) {
        unshaken_ = rig.Position();
        shakenAt_ = unshaken_ + rig.Right() * kick.x + rig.Up() * kick.y;
        rig.SetPosition(shakenAt_);
        shaken_ = true;
    }
}

void NewCameraController::SetOrthoSize(float magnitude) {
    if (zOffsetTween.IsActive()) zOffsetTween.Kill();
    zOffsetTween = {};
    CaptureDefaultOrthoSize();
    if (Camera* c = cam.Get()) c->orthographicSize = math::Lerp(defaultOrthoSize, maxOrthoSize, magnitude);
}

// Runs on game time, with the duration taken at the time scale of the moment: released while
// frozen, the return takes a fraction of returnOrthoSizeTime once time runs again.
void NewCameraController::ReturnToDefaultOrthoSize() {
    Camera* c = cam.Get();
    if (!c) return;
    CaptureDefaultOrthoSize();
    // Two returns at once would fight over the size, and only the newer one could be stopped by
    // the next aim: the older one goes first.
    if (zOffsetTween.IsActive()) zOffsetTween.Kill();
    const float duration = returnOrthoSizeTime * Time::TimeScale();
    Ref<Camera> camera(c);
    zOffsetTween = Tween::Float(c->orthographicSize, defaultOrthoSize, duration,
                                [camera](float size) {
                                    if (Camera* cc = camera.Get()) cc->orthographicSize = size;
                                })
                       .SetEase(returnOrthoSizeEase)
                       .SetTarget(*c);
}

SB_REGISTER_COMPONENT(NewCameraController);

} // namespace sb
