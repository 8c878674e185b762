#include "platform/render/Camera.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"

#include <glm/gtc/matrix_transform.hpp>

#include <algorithm>
#include <cmath>

namespace sb {

SB_REGISTER_COMPONENT(Camera);

namespace {
// The UI sees cameras only through this finder (the render layer depends on the UI, never the
// other way round); a static initialiser, like the component registration above, so every
// program that has cameras has it.
const bool kMainViewInstalled = [] {
    MainWorldView::SetFinder([]() -> const IWorldView* { return Camera::Main(); });
    return true;
}();
} // namespace

void Camera::Reflect(Fields& f) {
    f("orthographic", orthographic);
    f("orthographicSize", orthographicSize);
    f("fieldOfView", fieldOfView);
    f("nearClip", nearClip);
    f("farClip", farClip);
    f("clearColor", clearColor);
    f("clearFlags", clearFlags);
    f("depth", depth);
    f.Require(orthographicSize > 0, "orthographicSize", "must be positive");
    f.Require(fieldOfView > 0 && fieldOfView < 180, "fieldOfView", "must be between 0 and 180 degrees");
    f.Require(orthographic || nearClip > 0, "nearClip", "must be positive for a perspective camera");
    f.Require(farClip > nearClip, "farClip", "must be beyond nearClip");
}

Camera* Camera::Main() {
    const auto& cameras = RenderRegistry::Get().cameras.Items();
    for (Camera* c : cameras)
        if (c->GetEntity().CompareTag("MainCamera")) return c;
    return cameras.empty() ? nullptr : cameras.front();
}

void Camera::OnActivate() { RenderRegistry::Get().cameras.Add(*this); }
void Camera::OnDeactivate() { RenderRegistry::Get().cameras.Remove(*this); }

bool Camera::Matrices(float aspect, glm::mat4& view, glm::mat4& projection) const {
    if (!(aspect > 0) || !std::isfinite(aspect) || !(farClip > nearClip)) return false;
    glm::mat4 proj;
    if (orthographic) {
        if (!(orthographicSize > 0)) return false;
        const float h = orthographicSize, w = orthographicSize * aspect;
        proj = glm::orthoLH_NO(-w, w, -h, h, nearClip, farClip);
    } else {
        if (!(fieldOfView > 0 && fieldOfView < 180) || !(nearClip > 0)) return false;
        proj = glm::perspectiveLH_NO(fieldOfView * math::kDegToRad, aspect, nearClip, farClip);
    }
    // Scale is left out on purpose: a camera parented under a scaled entity still sees the world
    // at its real size.
    const Transform& t = GetTransform();
    const Vec3 eye = t.Position();
    const Quat rot = t.Rotation();
    const Vec3 forward = rot * Vec3(0, 0, 1);
    const Vec3 up = rot * Vec3(0, 1, 0);
    if (!std::isfinite(eye.x + eye.y + eye.z + forward.x + forward.y + forward.z)) return false;
    view = glm::lookAtLH(eye, eye + forward, up);
    projection = proj;
    return true;
}

bool Camera::WorldToViewport(Vec3 world, float aspect, Vec3& out) const {
    glm::mat4 view, projection;
    if (!Matrices(aspect, view, projection)) return false;
    const glm::vec4 eye = view * glm::vec4(world, 1);
    const glm::vec4 clip = projection * eye;
    // Dividing by |w| rather than w keeps the side a point behind the camera lies on; a point in
    // the camera's own plane has no place on screen, and the smallest w still gives its side.
    constexpr float kMinW = 1e-6f;
    const float w = std::max(std::fabs(clip.w), kMinW);
    const Vec2 ndc = Vec2(clip.x, clip.y) / w;
    out = Vec3(ndc * 0.5f + 0.5f, eye.z);
    return true;
}

bool Camera::InView(Vec3 viewport) const {
    return viewport.z >= nearClip && viewport.z <= farClip && viewport.x >= 0 && viewport.x <= 1 &&
           viewport.y >= 0 && viewport.y <= 1;
}

} // namespace sb
