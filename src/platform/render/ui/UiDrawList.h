#pragma once
#include "platform/math/Math.h"
#include "platform/ui/Rect.h"

#include <cstdint>
#include <vector>

namespace sb {

struct UiVertex {
    Vec2 position; // drawable pixels, y up
    Vec2 uv;
    uint8_t color[4];
};

// A run of quads that share one texture: one draw call.
struct UiBatch {
    unsigned texture = 0;
    uint32_t firstQuad = 0;
    uint32_t quadCount = 0;
};

// The quads of a frame's UI in drawing order, with a new batch wherever the texture changes.
// Four vertices per quad (lower-left, lower-right, upper-right, upper-left); the painter's index
// buffer turns them into triangles. Clear() keeps the capacity, so a warm frame allocates nothing.
class UiDrawList {
public:
    void Clear();
    // Skips quads that cannot show: zero or negative size, non-finite corners, or full
    // transparency. `turn` (radians, counter-clockwise on the screen) turns the quad about the
    // rect's centre.
    void AddQuad(unsigned texture, const Rect& rect, Vec2 uvMin, Vec2 uvMax, const Color& color, float turn = 0);

    const std::vector<UiVertex>& Vertices() const { return vertices_; }
    const std::vector<UiBatch>& Batches() const { return batches_; }
    size_t QuadCount() const { return vertices_.size() / 4; }
    // The colour of quad i, back in 0..1 (for tests and the overlay's own checks).
    Color QuadColor(size_t i) const;
    Rect QuadRect(size_t i) const;
    // Quad i's own up direction on the screen (from its lower edge to its upper edge), unit length.
    Vec2 QuadUp(size_t i) const;

private:
    std::vector<UiVertex> vertices_;
    std::vector<UiBatch> batches_;
};

} // namespace sb
