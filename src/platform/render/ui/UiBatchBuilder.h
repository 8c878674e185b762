#pragma once
#include "platform/math/Math.h"
#include "platform/render/RenderPass.h"
#include "platform/render/ui/FontAtlas.h"
#include "platform/render/ui/TextLayout.h"
#include "platform/render/ui/UiDrawList.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace sb {

class Canvas;
class Engine;
class Entity;
class FontAtlas;

// Turns the live UI trees into one frame's draw list, on the CPU (no GL), so what is drawn and
// in which order can be tested headless.
//
// Order: active, enabled canvases by sortingOrder, then by activation (later on top); inside a
// canvas depth first, an entity's graphics in component order before its children, earlier
// siblings first -- the reverse of the order the pointer tests hits in. A canvas nested in
// another is a root of its own and is drawn in its own place in that order. Only entities with a
// UiRect are drawn (the same rule as for hits); their children are still visited.
//
// Images: `sprite` "" or "White" is the atlas's solid block, so it shares the text's texture;
// other names go to the registry, then to the resolver, and an unknown name falls back to white
// with one warning per name. A Button on the image's entity darkens it while pressed. "Rounded"
// and the "Icon..." names are the atlas's skin shapes: a rounded panel is nine quads (corners
// from the disc's quarters, edges from its middle row and column, the middle from the block).
// A UiFade multiplies the alpha of its entity's graphics and everything below.
//
// Coordinates: element rects come in screen pixels and are scaled to the drawable by
// drawable size / Screen size on each axis (2 on a high-DPI phone), text sizes likewise.
class UiBatchBuilder {
public:
    using SpriteResolver = std::function<unsigned(std::string_view)>;
    static constexpr float kPressedTint = 0.7f;

    explicit UiBatchBuilder(const FontAtlas& atlas);

    // The GL name of the atlas texture; glyph and white quads carry it.
    void SetAtlasTexture(unsigned texture) { atlasTexture_ = texture; }
    unsigned AtlasTexture() const { return atlasTexture_; }
    void RegisterSprite(std::string name, unsigned texture);
    // Asked for names the registry lacks; returning 0 means "unknown".
    void SetSpriteResolver(SpriteResolver resolver) { resolver_ = std::move(resolver); }

    // The whole frame: every canvas of the engine's loaded and persistent scenes.
    void Build(Engine& engine, const FrameTarget& target, UiDrawList& out);
    // One canvas tree, `pixelScale` drawable pixels per screen pixel.
    void BuildCanvas(const Canvas& canvas, Vec2 pixelScale, UiDrawList& out);

    // Every canvas Build would draw, in drawing order (valid until the next Build).
    const std::vector<Canvas*>& Canvases() const { return canvases_; }

private:
    struct Sprite {
        unsigned texture;
        bool white; // sample the atlas block rather than the whole texture
        UiShape shape = UiShape::Count; // one of the atlas's skin shapes
    };
    Sprite Resolve(std::string_view name);
    void CollectCanvases(Engine& engine);
    void Visit(const Entity& e, const Canvas& canvas, Vec2 pixelScale, bool root, float alpha, UiDrawList& out);
    void AddRounded(const Rect& rect, float radius, const Color& color, UiDrawList& out) const;

    const FontAtlas& atlas_;
    unsigned atlasTexture_ = 0;
    std::map<std::string, unsigned, std::less<>> sprites_;
    std::set<std::string, std::less<>> warned_;
    SpriteResolver resolver_;
    std::vector<Canvas*> canvases_;
    std::vector<Canvas*> found_;
    std::vector<GlyphQuad> glyphs_;
};

} // namespace sb
