#pragma once
#include "platform/Component.h"
#include "platform/math/Math.h"
#include "platform/ui/Rect.h"

namespace sb {

class Canvas;

// The placement of a UI element inside its parent's rect (the parent entity's UiRect, or the
// canvas). Anchors are fractions of the parent rect: equal anchors pin a point, different ones
// stretch with the parent. `sizeDelta` is the size beyond the anchors' span, and
// `anchoredPosition` places the pivot relative to the anchor point found at `pivot` between the
// anchors. The entity's Transform does not move UI elements; the UiRect alone places them.
//
// Rects are computed on demand by walking up to the canvas (UI trees are a few levels deep), so
// they can never go stale when a parent or the screen changes.
class UiRect : public Component {
public:
    void Reflect(Fields& f) override;

    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};

    // The rect this element gets inside a parent rect.
    Rect Place(const Rect& parent) const;

    // In canvas units, from the canvas's lower-left corner. The UiRect on a canvas's own entity
    // is the whole canvas. Without a canvas above, the screen in pixels stands in for it.
    Rect CanvasRect() const;
    // In screen pixels.
    Rect ScreenRect() const;
    // The canvas this element is laid out in (its own entity's, or the nearest above); null if none.
    Canvas* GetCanvas() const;
};

} // namespace sb
