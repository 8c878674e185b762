#pragma once
#include "platform/Component.h"
#include "platform/math/Math.h"
#include "platform/ui/Rect.h"

#include <cstdint>

namespace sb {

// The root of a UI tree. It covers the whole screen and lays its tree out in canvas units, a
// layout authored for `referenceResolution` and scaled to the real screen.
//
// Scaling: the factor is the smaller of screen width / reference width and screen height /
// reference height, so the whole reference layout fits on any screen (a 1080 x 1920 portrait
// layout on a 540 x 960 screen: 0.5). The other axis gains room: on a taller phone the canvas is
// taller than the reference in canvas units, and stretched anchors use that extra height.
//
// Switching the component off (its enabled flag) hides the tree from UI input. Higher
// `sortingOrder` draws over lower; among equals the canvas activated later is on top.
class Canvas : public Component {
public:
    void Reflect(Fields& f) override;

    Vec2 referenceResolution{1080, 1920};
    int sortingOrder = 0;

    // Screen pixels per canvas unit.
    float ScaleFactor() const;
    // The canvas in canvas units: origin at the screen's lower-left corner.
    Rect CanvasUnitsRect() const;

    uint64_t ActivationSequence() const { return sequence_; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    uint64_t sequence_ = 0;
};

} // namespace sb
