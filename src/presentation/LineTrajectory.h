#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"
#include "player/AimingData.h"

#include <cstdint>
#include <vector>

namespace sb {

class LineRenderer;
class Transform;

// Draws the coming dash as a line of evenly spaced points from a fixed origin along the aim; the
// number of points and their spacing both grow with the aim's strength.
class LineTrajectory final : public Component {
public:
    Ref<Transform> baryTransform;
    int maxPointsCount = 10;
    float distanceBetweenPoints = 0.3f;

    void Reflect(Fields& f) override;

    void Show();
    void Hide();

protected:
    void OnCreate() override;
    void OnActivate() override;

private:
    void OnAimingStart();
    void OnAimingChanged(AimingData data);
    void VisualizePath(float magnitude);

    Ref<LineRenderer> lineRenderer;
    Vec3 barycenter{0};
    Vec3 direction{0};
    std::vector<Vec3> linePoints;
    int currentPointsCount = 0;
};

} // namespace sb
