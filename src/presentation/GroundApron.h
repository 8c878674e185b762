#pragma once
#include "core/IEventHandler.h"
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"

#include <array>

namespace sb {

class Camera;
class MeshRenderer;

// Ground that runs on past the arena, out to the edge of the view. The follow camera looks well
// ahead of the player, so near a far wall much of the screen would show the empty clear colour
// above the wall; any level, of any size, is met by this instead of by its own authoring.
//
// When the level is created (and at its first frame, for a scene that is its own arena) it takes
// the arena's extent: the box in x and z around everything drawn, and the floor's height, the
// top of the widest thing drawn, and its colour. Every frame it then lays four flat strips (north, south, west,
// east) from that box out to past where the main camera's view meets the floor's plane. The
// arena itself is never covered (a pit in its floor stays a pit) and the strips cast no shadow,
// so the shadow map still fits the casters. They are boxes, drawn in the boxes' one instanced
// call: no draw call of their own.
class GroundApron final : public Component, public IEventHandler {
public:
    std::string_view TypeName() const override { return "GroundApron"; }
    void Reflect(Fields& f) override;

    // The strips take the floor's colour times this: the same ground, in the shade past the
    // walls, so the lit arena still reads as the place to play.
    float shade = 0.72f;
    float thickness = 0.5f; // how deep the strips reach below the floor's plane
    // Past the view's footprint on the floor, as a share of its size and in units: the camera may
    // still move (the aim widens it, a shake kicks it) after the strips are laid in a frame.
    float margin = 0.25f;
    float marginUnits = 2;

    // The arena as last measured (x and z only), and the floor's height; false before any.
    bool HasArena() const { return hasArena_; }
    Vec2 ArenaMin() const { return arenaMin_; }
    Vec2 ArenaMax() const { return arenaMax_; }
    float FloorHeight() const { return floor_; }
    // Measures the arena again from what is drawn now.
    void Measure();

    // Where `camera`'s view (on a target of this aspect) meets the plane y = `height`, as the box
    // in x and z around it; false when the camera shows nothing. Corners that never reach the
    // plane (looking up, or past the far clip) are taken where the far clip ends them.
    static bool ViewFootprint(const Camera& camera, float aspect, float height, Vec2& min, Vec2& max);

    void OnEvent(std::string_view eventKey, std::span<const std::any> data) override;

protected:
    void OnCreate() override;
    void OnActivate() override;
    void OnStart() override;
    void OnLateUpdate() override;

private:
    void Lay(int strip, Vec2 min, Vec2 max);

    std::array<Ref<MeshRenderer>, 4> strips_;
    bool hasArena_ = false;
    Vec2 arenaMin_{0}, arenaMax_{0};
    float floor_ = 0;
    Color floorColor_{1};
};

} // namespace sb
