#include "presentation/LineTrajectory.h"

#include "core/NeededRef.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/render/LineRenderer.h"
#include "player/InputController.h"

#include <cmath>

namespace sb {

void LineTrajectory::Reflect(Fields& f) {
    f("baryTransform", baryTransform);
    f.RequireRef("baryTransform", baryTransform, "is required: where the line starts");
    f("maxPointsCount", maxPointsCount);
    f("distanceBetweenPoints", distanceBetweenPoints);
    f.Require(maxPointsCount >= 3 && maxPointsCount <= 100, "maxPointsCount", "must be between 3 and 100");
}

void LineTrajectory::OnCreate() {
    lineRenderer = Ref<LineRenderer>(GetComponent<LineRenderer>());
    linePoints.reserve(static_cast<size_t>(std::max(maxPointsCount, 7)));
    // The renderer's copy too: the first full-strength aim would otherwise grow it mid-battle.
    // The line is drawn by a LineRenderer on the same entity.
    if (LineRenderer* l = Needed(lineRenderer, *this, "lineRenderer")) l->points.reserve(linePoints.capacity());
}

void LineTrajectory::OnActivate() {
    subscriptions += InputController::AimingStartEvent.Listen([this] { OnAimingStart(); });
    subscriptions += InputController::AimingChangedEvent.Listen([this](AimingData d) { OnAimingChanged(d); });
    subscriptions += InputController::AimingEndEvent.Listen([this](AimingData) { Hide(); });
}

void LineTrajectory::Show() {
    if (LineRenderer* l = lineRenderer.Get()) l->SetEnabled(true);
}

void LineTrajectory::Hide() {
    if (LineRenderer* l = lineRenderer.Get()) l->SetEnabled(false);
}

// The origin stays where it was when the aim began, whatever the player does meanwhile.
void LineTrajectory::OnAimingStart() {
    if (const Transform* t = Needed(baryTransform, *this, "baryTransform")) barycenter = t->Position();
    Show();
}

void LineTrajectory::OnAimingChanged(AimingData data) {
    direction = data.direction;
    currentPointsCount = static_cast<int>(std::floor(math::Lerp(7.0f, static_cast<float>(maxPointsCount), data.magnitude)));
    if (currentPointsCount > 0) VisualizePath(data.magnitude);
}

// The origin itself is not drawn: the line starts one spacing in front of it.
void LineTrajectory::VisualizePath(float magnitude) {
    linePoints.clear();
    const float spacing = distanceBetweenPoints * magnitude;
    Vec3 point = barycenter;
    for (int i = 1; i < currentPointsCount; ++i) {
        point += direction * spacing;
        linePoints.push_back(point);
    }
    if (LineRenderer* l = lineRenderer.Get()) l->points.assign(linePoints.begin(), linePoints.end());
}

SB_REGISTER_COMPONENT(LineTrajectory);

} // namespace sb
