/*
 * Works out a UI element's rectangle by recursing up the entity tree: CanvasRect takes the nearest
 * ancestor's rect and Place fits the element into it, then ScreenRect scales the result to pixels.
 */
#include "platform/ui/UiRect.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/input/Screen.h"
#include "platform/ui/Canvas.h"

namespace sb {

SB_REGISTER_COMPONENT(UiRect);

namespace {
Rect ScreenPixels() {
    return Rect{{0, 0}, {static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height())}};
}
} // namespace

void UiRect::Reflect(Fields& f) {
    f("anchorMin", anchorMin);
    f("anchorMax", anchorMax);
    f("pivot", pivot);
    f("anchoredPosition", anchoredPosition);
    f("sizeDelta", sizeDelta);
}

// On one axis, a parent from 0 to 1000 with anchors 0 and 1, pivot 0.5 and sizeDelta -40 gives
// size 960, pivot at 500 and min 20.
Rect UiRect::Place(const Rect& parent) const {
    const Vec2 lo = parent.min + parent.size * anchorMin;
    const Vec2 hi = parent.min + parent.size * anchorMax;
    const Vec2 size = (hi - lo) + sizeDelta;
    const Vec2 pivotAt = lo + (hi - lo) * pivot + anchoredPosition;
    return Rect{pivotAt - size * pivot, size};
}

Rect UiRect::CanvasRect() const {
    const Entity& self = GetEntity();
    if (const Canvas* c = self.GetComponent<Canvas>()) return c->CanvasUnitsRect();
    // Ancestors with neither component are skipped, so plain grouping entities do not affect the
    // layout.
    for (const Entity* e = self.Parent(); e; e = e->Parent()) {
        if (const UiRect* r = e->GetComponent<UiRect>()) return Place(r->CanvasRect());
        if (const Canvas* c = e->GetComponent<Canvas>()) return Place(c->CanvasUnitsRect());
    }
    return Place(ScreenPixels());
}

Rect UiRect::ScreenRect() const {
    const Rect r = CanvasRect();
    const Canvas* c = GetCanvas();
    // Without a canvas CanvasRect is already in pixels, hence the factor 1.
    const float k = c ? c->ScaleFactor() : 1.0f;
    return Rect{r.min * k, r.size * k};
}

Canvas* UiRect::GetCanvas() const { return GetEntity().GetComponentInParent<Canvas>(); }

} // namespace sb
