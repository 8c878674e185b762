#pragma once
#include "platform/math/Math.h"

#include <string>

namespace sb {

class Fields;

// How one kind of edge marker looks: a sprite (by name, as for any UI image) tinted by `color`,
// `size` canvas units across, kept `edgeMargin` canvas units inside the screen's edges. The sprite
// is drawn pointing up; its marker turns it towards the target.
struct EdgeMarkerStyle {
    std::string sprite = "IndicatorArrow";
    // Saturated and opaque: it has to read against a sand-coloured floor and a dark sky alike.
    Color color{1.0f, 0.29f, 0.11f, 1.0f};
    Vec2 size{72, 72};
    float edgeMargin = 56;
    // Kept clear along the top edge besides the margin: a HUD strip the markers must not hide under.
    float topInset = 0;

    void Reflect(Fields& f);
};

} // namespace sb
