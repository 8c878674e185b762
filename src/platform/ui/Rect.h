#pragma once
#include "platform/math/Math.h"

namespace sb {

// An axis-aligned rectangle: its lower-left corner and its size (y up, like the screen).
struct Rect {
    Vec2 min{0, 0};
    Vec2 size{0, 0};

    Vec2 Max() const { return min + size; }
    Vec2 Center() const { return min + size * 0.5f; }
    // Lower and left edges inside, upper and right outside, so two elements that share an edge
    // never both claim a point on it. A rect of negative or zero size contains nothing.
    bool Contains(Vec2 p) const {
        return p.x >= min.x && p.y >= min.y && p.x < min.x + size.x && p.y < min.y + size.y;
    }
    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace sb
