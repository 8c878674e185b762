#include "platform/ui/Canvas.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/input/Screen.h"
#include "platform/ui/UiEventSystem.h"

#include <algorithm>

namespace sb {

SB_REGISTER_COMPONENT(Canvas);

void Canvas::Reflect(Fields& f) {
    f("referenceResolution", referenceResolution);
    f("sortingOrder", sortingOrder);
    f.Require(referenceResolution.x > 0 && referenceResolution.y > 0, "referenceResolution",
              "must be positive on both axes");
}

float Canvas::ScaleFactor() const {
    const float sx = static_cast<float>(Screen::Width()) / referenceResolution.x;
    const float sy = static_cast<float>(Screen::Height()) / referenceResolution.y;
    // A reference set to zero or less in code (files refuse it) must not turn the layout into
    // infinities: that axis does not count, and with neither the canvas is in plain pixels.
    const bool okX = referenceResolution.x > 0, okY = referenceResolution.y > 0;
    if (okX && okY) return std::min(sx, sy);
    if (okX) return sx;
    if (okY) return sy;
    return 1.0f;
}

Rect Canvas::CanvasUnitsRect() const {
    const float k = ScaleFactor();
    return Rect{{0, 0}, Vec2(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())) / k};
}

void Canvas::OnActivate() { sequence_ = UiEventSystem::Get().AddCanvas(*this); }

void Canvas::OnDeactivate() {
    if (UiEventSystem* s = UiEventSystem::Current()) s->RemoveCanvas(*this);
}

} // namespace sb
