#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/tween/Ease.h"
#include "platform/tween/TweenHandle.h"

namespace sb {

class Camera;
class Transform;

// The level's follow camera: an orthographic view that trails its target from behind (smaller z)
// and above at a fixed elevation, always looking along the world's forward axis. Everything it
// does per frame runs on real time, so the view keeps up with the player while the game is in
// slow motion. Its camera widens with the strength of the aim and eases back when the aim ends.
//
// A new rig starts twice as far away as `Distance` and drifts in over a couple of minutes; the
// distance only matters for clipping, the framing comes from the orthographic size. The camera
// shake (CameraShake) is laid on top of the placement after these rules and taken off before.
class NewCameraController final : public Component {
public:
    Ref<Transform> Target;
    float Distance = 0;
    float minDistance = 0;
    float maxDistance = 0;
    float Angle = 0;       // degrees above the horizontal
    float FollowSpeed = 0; // per second of real time
    float LookSpeed = 0;   // per second of real time
    bool useSmartCamera = false;
    float kofHorizontal = 0;
    float kofVertical = 0;
    bool startSmart = false; // the second switch of smart mode; only authored data turns it on
    Ref<Camera> cam;
    float maxOrthoSize = 120;
    float returnOrthoSizeTime = 0.3f;
    Ease returnOrthoSizeEase = Ease::Linear;

    // Last computed backward and upward offsets from the target, and the current distance.
    float z = 0;
    float y = 0;
    float StartDistance = 0;

    void Reflect(Fields& f) override;

    // The controller most recently switched on in this run; null while none is on, and never one
    // from an earlier run of the engine.
    static NewCameraController* Instance();

    // Widens the view with the aim's strength (0..1; outside that range it is held at the ends).
    void SetOrthoSize(float magnitude);
    void ReturnToDefaultOrthoSize();
    float GetMaxDistanceToEnemy() const { return 0; }
    // Puts the rig at once where its target wants it, twice as far as `Distance`.
    void Reload();

    float DefaultOrthoSize() const { return defaultOrthoSize; }
    TweenHandle ReturnTween() const { return zOffsetTween; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void OnStart() override;
    void OnLateUpdate() override;

private:
    void CaptureDefaultOrthoSize();
    Vec3 GoalPosition(const Transform& target) const;
    void ComputeOffsets();
    Quat LevelRotation() const;

    TweenHandle zOffsetTween;
    float defaultOrthoSize = 0;
    bool defaultCaptured_ = false;
    float t = 0;
    // The camera shake's offset of the last frame: where the rules put the rig, and where the
    // shake moved it.
    bool shaken_ = false;
    Vec3 unshaken_{0};
    Vec3 shakenAt_{0};
};

} // namespace sb
