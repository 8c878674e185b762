#pragma once
#include "platform/Component.h"
#include "platform/Reflect.h"
#include "platform/math/Math.h"
#include "platform/render/RenderRegistry.h"
#include "platform/ui/WorldView.h"

#include <glm/mat4x4.hpp>

namespace sb {

enum class CameraClear {
    SolidColor, // colour and depth
    Depth,      // depth only: draws over the cameras before it
    Nothing,
};

// Looks along its entity's +z with +y up. Orthographic cameras show `orthographicSize` world
// units above and below the centre; perspective ones a vertical `fieldOfView` in degrees. Every
// active camera draws, in order of `depth` (lowest first), over the whole target. It is the UI's
// IWorldView: the main camera decides what the edge markers count as off screen.
class Camera final : public Component, public IWorldView {
public:
    std::string_view TypeName() const override { return "Camera"; }
    void Reflect(Fields& f) override;

    bool orthographic = false;
    float orthographicSize = 5;
    float fieldOfView = 60;
    float nearClip = 0.3f;
    float farClip = 1000;
    Color clearColor{0.19f, 0.30f, 0.47f, 1};
    CameraClear clearFlags = CameraClear::SolidColor;
    float depth = 0;

    // View and projection for a target of this aspect (width / height). False, leaving the
    // matrices alone, when the camera cannot show anything: a zero or negative size or field of
    // view, clip planes out of order, or a degenerate aspect.
    bool Matrices(float aspect, glm::mat4& view, glm::mat4& projection) const;

    // Where a world point falls in this camera's view on a target of this aspect: x and y from
    // 0 (left, bottom) to 1 (right, top) across the target, z its distance in front of the camera
    // along the view direction (negative behind it). A point behind a perspective camera would
    // come out mirrored through the centre; it is turned back, so x and y still tell on which side
    // of the view it lies. False, leaving `out` alone, when Matrices would be.
    bool WorldToViewport(Vec3 world, float aspect, Vec3& out) const override;
    // Whether a viewport point (as above) is inside what this camera shows, clip planes included.
    bool InView(Vec3 viewport) const override;

    // The active camera tagged "MainCamera", else the first active one; null with none.
    static Camera* Main();

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class RenderList<Camera>;
    RenderListSlot renderSlot_;
};

} // namespace sb

SB_ENUM_NAMES(sb::CameraClear, {"SolidColor", sb::CameraClear::SolidColor}, {"Depth", sb::CameraClear::Depth},
              {"Nothing", sb::CameraClear::Nothing});
