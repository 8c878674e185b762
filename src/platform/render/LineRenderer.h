#pragma once
#include "platform/Component.h"
#include "platform/Reflect.h"
#include "platform/math/Math.h"
#include "platform/render/RenderRegistry.h"

#include <string>
#include <vector>

namespace sb {

enum class LineTextureMode {
    Stretch, // the texture spans the whole line once
    Tile,    // repeats every `width` along the line (dashes keep their shape as the line grows)
};

// A ribbon through `points`, `width` wide, turned to face the camera. Points are world positions
// with `useWorldSpace`, else positions in the entity's frame. `textureOffset` shifts the texture
// (u along the line, v across); game code scrolls it to make a trail move.
class LineRenderer final : public Component {
public:
    std::string_view TypeName() const override { return "LineRenderer"; }
    void Reflect(Fields& f) override;

    std::vector<Vec3> points;
    float width = 0.1f;
    Color color{1};
    // Glow: the colour is drawn × (1 + emissive), past what any lit surface reaches, so the post
    // pass's bloom picks it up; 0 draws it as it is.
    float emissive = 0;
    std::string texture = "White";
    LineTextureMode textureMode = LineTextureMode::Stretch;
    Vec2 textureOffset{0};
    bool useWorldSpace = true;

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    friend class RenderList<LineRenderer>;
    RenderListSlot renderSlot_;
};

} // namespace sb

SB_ENUM_NAMES(sb::LineTextureMode, {"Stretch", sb::LineTextureMode::Stretch}, {"Tile", sb::LineTextureMode::Tile});
