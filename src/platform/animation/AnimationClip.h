#pragma once
#include "platform/DataAsset.h"
#include "platform/math/Math.h"

#include <string>
#include <vector>

namespace sb {

class Fields;

// A bone rotation at a moment of the clip, authored as Euler degrees (or x y z w).
struct RotationKey {
    float time = 0;
    Quat rotation{1, 0, 0, 0};
    void Reflect(Fields& f);
};

// A bone's local position at a moment of the clip.
struct PositionKey {
    float time = 0;
    Vec3 position{0, 0, 0};
    void Reflect(Fields& f);
};

// The keys of one bone. `bone` is a path below the animator's entity ("Rig/Pelvis/Chest"); an
// empty path is the animator's own entity.
struct AnimationTrack {
    std::string bone;
    std::vector<RotationKey> keys;
    std::vector<PositionKey> positionKeys;
    void Reflect(Fields& f);
};

// A named moment of the clip; the animator calls every operation registered under `name` when
// playback passes `time`.
struct AnimationEvent {
    float time = 0;
    std::string name;
    void Reflect(Fields& f);
};

// Keyframed bone motion plus named events, shared by every animator whose controller plays it.
// Between keys rotations are slerped (shortest way) and positions lerped; before the first key
// and after the last one the nearest key holds. Events are kept sorted by time.
class AnimationClip final : public DataAsset {
public:
    float length = 1;
    bool loop = false;
    std::vector<AnimationTrack> tracks;
    std::vector<AnimationEvent> events;

    void Reflect(Fields& f) override;

    static Quat Sample(const std::vector<RotationKey>& keys, float time);
    static Vec3 Sample(const std::vector<PositionKey>& keys, float time);
};

} // namespace sb
