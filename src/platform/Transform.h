#pragma once
#include "platform/Component.h"
#include "platform/math/Math.h"

#include <string_view>

namespace sb {

enum class Space { Self, World };

// Placement of an entity: local position, rotation and scale relative to its parent. The world
// pose is derived on demand from the root down and kept until this transform or one above it
// changes: every change marks the transform and its whole subtree stale, and the next read
// recomputes from the nearest fresh ancestor. A bone deep in a rig costs one step from its
// parent, not a walk from the root, and a pose read many times a frame is computed once. The
// ordered children are the entity's children; the entity owns them.
class Transform final : public Component {
public:
    std::string_view TypeName() const override { return "Transform"; }

    Vec3 LocalPosition() const { return localPosition_; }
    Quat LocalRotation() const { return localRotation_; }
    Vec3 LocalScale() const { return localScale_; }
    void SetLocalPosition(Vec3 p);
    void SetLocalRotation(Quat q);
    void SetLocalScale(Vec3 s);
    Vec3 LocalEulerAngles() const;
    void SetLocalEulerAngles(Vec3 degrees);

    // World position, rotation and (lossy) scale in one walk from the root down.
    struct WorldPose {
        Vec3 position{0};
        Quat rotation{1, 0, 0, 0};
        Vec3 scale{1};
    };
    WorldPose World() const;

    Vec3 Position() const;
    Quat Rotation() const;
    Vec3 WorldScale() const;
    void SetPosition(Vec3 world);
    void SetRotation(Quat world);
    void SetPositionAndRotation(Vec3 world, Quat rotation);
    Vec3 EulerAngles() const;
    void SetEulerAngles(Vec3 degrees);

    Vec3 Forward() const;
    Vec3 Right() const;
    Vec3 Up() const;
    void SetForward(Vec3 forward);
    void SetRight(Vec3 right);
    void SetUp(Vec3 up);

    void Translate(Vec3 delta, Space space = Space::Self);
    void Rotate(Vec3 eulerDegrees, Space space = Space::Self);
    void Rotate(Vec3 axis, float degrees, Space space = Space::Self);
    void LookAt(Vec3 worldTarget, Vec3 worldUp = {0, 1, 0});

    Vec3 TransformPoint(Vec3 local) const;
    Vec3 InverseTransformPoint(Vec3 world) const;
    Vec3 TransformDirection(Vec3 local) const;
    Vec3 InverseTransformDirection(Vec3 world) const;

    Transform* Parent() const;
    // Keeps the world placement (worldPositionStays) or the local one. A null parent makes the
    // entity a root of the scene it is in; a parent in another scene moves it to that scene.
    void SetParent(Transform* parent, bool worldPositionStays = true);
    size_t ChildCount() const;
    Transform& GetChild(size_t index) const;
    Transform* Find(std::string_view path) const; // "Body/Sword": children by name, nested
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    Transform& Root();

    // Bumped on every change of this transform's own values; physics compares it to notice
    // placements written by game code.
    uint64_t Version() const { return version_; }
    // Changes whenever the world pose may have changed since it was last read (this transform's
    // own values, an ancestor's, or its parent): a reader that keeps the number from right after a
    // read knows, while it is the same, that World() would give the very same bits.
    uint64_t WorldVersion() const { return worldVersion_; }

    // The entity's parent link changed (set by the engine's loaders and detach): the world pose
    // of this subtree is recomputed at the next read.
    void ParentChanged() { MarkWorldStale(); }

private:
    void Changed(bool sameBits = false) {
        ++version_;
        if (!sameBits) MarkWorldStale();
    }
    void MarkWorldStale();
    void RefreshWorld() const;
    void RefreshOne() const;

    Vec3 localPosition_{0, 0, 0};
    Quat localRotation_{1, 0, 0, 0};
    Vec3 localScale_{1, 1, 1};
    uint64_t version_ = 0;
    uint64_t worldVersion_ = 0;
    // The world pose as it builds from the root down: the rotation before normalizing is what
    // the children build on, so each keeps exactly the numbers the walk from the root gave.
    mutable WorldPose accumulated_;
    mutable Quat worldRotation_{1, 0, 0, 0}; // accumulated_.rotation normalized, once asked for
    mutable bool rotationPending_ = false;
    // Stale implies every descendant is stale too (a read refreshes the ancestors first), so
    // marking stops at a transform already stale.
    mutable bool worldStale_ = true;
};

} // namespace sb
