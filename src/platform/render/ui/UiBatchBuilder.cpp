/*
 * Walks the engine's UI trees and emits their images and text as textured quads in paint order.
 * Build gathers and sorts the canvases, then Visit descends each tree, passing the fade down and
 * resolving each image's sprite to a texture or atlas shape. Order matters throughout, because
 * later quads cover earlier ones. The canvas and glyph vectors are members so that their storage
 * is reused from frame to frame.
 */
#include "platform/render/ui/UiBatchBuilder.h"

#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Log.h"
#include "platform/input/Screen.h"
#include "platform/render/ui/FontAtlas.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/UiFade.h"
#include "platform/ui/UiRect.h"

#include <algorithm>
#include <cmath>

namespace sb {

// The atlas is held by reference and must outlive the builder.
UiBatchBuilder::UiBatchBuilder(const FontAtlas& atlas) : atlas_(atlas) {
    canvases_.reserve(16);
    found_.reserve(16);
    glyphs_.reserve(256);
}

void UiBatchBuilder::RegisterSprite(std::string name, unsigned texture) { sprites_[std::move(name)] = texture; }

// Built-in names are tested first, so a registered sprite cannot replace "White" or a skin shape.
UiBatchBuilder::Sprite UiBatchBuilder::Resolve(std::string_view name) {
    if (name.empty() || name == "White") return {atlasTexture_, true};
    if (const UiShape shape = FontAtlas::ShapeNamed(name); shape != UiShape::Count) return {atlasTexture_, false, shape};
    // A name registered with texture 0 counts as absent and goes on to the resolver.
    if (auto it = sprites_.find(name); it != sprites_.end() && it->second) return {it->second, false};
    if (resolver_)
        if (const unsigned t = resolver_(name)) return {t, false};
    // Once per name: a missing sprite is an authoring slip, not something to flood the log with.
    if (warned_.find(name) == warned_.end()) {
        warned_.emplace(name);
        Log::Warning("UI sprite \"" + std::string(name) + "\" is not known; drawing it plain white");
    }
    return {atlasTexture_, true};
}

void UiBatchBuilder::CollectCanvases(Engine& engine) {
    found_.clear();
    auto scan = [this](const Scene& scene) {
        for (size_t i = 0; i < scene.RootCount(); ++i) scene.Root(i).GetComponentsInChildren<Canvas>(found_);
    };
    SceneManager& scenes = engine.Scenes();
    for (size_t i = 0; i < scenes.SceneCount(); ++i)
        if (const Scene& s = scenes.GetSceneAt(i); s.IsLoaded()) scan(s);
    scan(engine.PersistentScene());
    canvases_.clear();
    for (Canvas* c : found_)
        if (c->IsActiveAndEnabled()) canvases_.push_back(c);
    // std::sort does not keep the order of equal elements, so the activation sequence settles
    // ties. Canvases with (order, sequence) of (0, 5), (1, 1) and (0, 2) are drawn as (0, 2), (0,
    // 5), (1, 1).
    std::sort(canvases_.begin(), canvases_.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->ActivationSequence() < b->ActivationSequence();
    });
}

void UiBatchBuilder::Build(Engine& engine, const FrameTarget& target, UiDrawList& out) {
    out.Clear();
    // Done before the size check so that Canvases() is up to date even when the target has no
    // area.
    CollectCanvases(engine);
    if (target.width <= 0 || target.height <= 0) return;
    const Vec2 pixelScale(static_cast<float>(target.width) / static_cast<float>(Screen::Width()),
                          static_cast<float>(target.height) / static_cast<float>(Screen::Height()));
    for (const Canvas* c : canvases_) BuildCanvas(*c, pixelScale, out);
}

// Appends to the list without clearing it, which lets Build call it once per canvas. The root flag
// stops Visit from rejecting this entity for having a canvas.
void UiBatchBuilder::BuildCanvas(const Canvas& canvas, Vec2 pixelScale, UiDrawList& out) {
    Visit(canvas.GetEntity(), canvas, pixelScale, true, 1.0f, out);
}

void UiBatchBuilder::AddRounded(const Rect& rect, float radius, const Color& color, UiDrawList& out) const {
    const FontAtlas::ShapeUv& disc = atlas_.Shape(UiShape::Disc);
    // Capping at half the shorter side keeps opposite corners from overlapping. A 200 by 40 rect
    // with radius 30 gets r = 20; its middle row then has no height and AddQuad drops those cells.
    const float r = std::min({radius, rect.size.x * 0.5f, rect.size.y * 0.5f});
    // Corners of half a pixel or less would not show, so one plain quad does.
    if (!(r > 0.5f)) {
        out.AddQuad(atlasTexture_, rect, atlas_.WhiteUv(), atlas_.WhiteUv(), color);
        return;
    }
    const Vec2 mid = (disc.uvMin + disc.uvMax) * 0.5f;
    // Columns and rows of the nine slices: screen edges and the texture coordinates they take.
    const float xs[4] = {rect.min.x, rect.min.x + r, rect.Max().x - r, rect.Max().x};
    const float ys[4] = {rect.min.y, rect.min.y + r, rect.Max().y - r, rect.Max().y};
    // The middle column starts and ends at the same coordinate, so the disc's centre line is
    // stretched along the edge and keeps its soft border. The rows do the same in vs.
    const float us[4] = {disc.uvMin.x, mid.x, mid.x, disc.uvMax.x};
    const float vs[4] = {disc.uvMin.y, mid.y, mid.y, disc.uvMax.y};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            const Rect cell{{xs[i], ys[j]}, {xs[i + 1] - xs[i], ys[j + 1] - ys[j]}};
            if (i == 1 && j == 1) out.AddQuad(atlasTexture_, cell, atlas_.WhiteUv(), atlas_.WhiteUv(), color);
            else out.AddQuad(atlasTexture_, cell, {us[i], vs[j]}, {us[i + 1], vs[j + 1]}, color);
        }
}

void UiBatchBuilder::Visit(const Entity& e, const Canvas& canvas, Vec2 pixelScale, bool root, float alpha,
                           UiDrawList& out) {
    // Leaving here skips the whole subtree, not just this entity.
    if (!e.ActiveInHierarchy()) return;
    // The test ignores whether the nested canvas is enabled. A disabled one is not collected
    // either, so its subtree is not drawn at all.
    if (!root && e.GetComponent<Canvas>()) return; // drawn as a root of its own
    // Alpha is a by-value parameter, so the product reaches this entity and its descendants but
    // not its siblings. A fade of 0.5 inside another of 0.5 gives 0.25.
    if (const UiFade* fade = e.GetComponent<UiFade>(); fade && fade->IsActiveAndEnabled()) alpha *= fade->Alpha();
    if (const UiRect* ui = e.GetComponent<UiRect>()) {
        const Rect screen = ui->ScreenRect();
        const Rect rect{screen.min * pixelScale, screen.size * pixelScale};
        const Button* button = e.GetComponent<Button>();
        // A disabled button shows no pressed tint even if it still reports being pressed.
        const bool pressed = button && button->IsActiveAndEnabled() && button->IsPressed();
        for (size_t i = 0; i < e.ComponentCount(); ++i) {
            const Component& c = e.ComponentAt(i);
            if (!c.IsActiveAndEnabled()) continue;
            if (const auto* image = dynamic_cast<const Image*>(&c)) {
                Color color = image->color;
                color.w *= alpha;
                // The tint scales only the colour channels: white goes to 0.7 grey while its
                // opacity stays the same.
                if (pressed) color = Color(Vec3(color) * kPressedTint, color.w);
                const Sprite s = Resolve(image->sprite);
                // An image turns with its entity's roll (an edge marker pointing at its target).
                const Quat q = e.GetTransform().LocalRotation();
                // For a rotation purely about z, q.z and q.w are the sine and cosine of half the
                // angle. At 90 degrees both are about 0.707, atan2 gives 45 degrees and doubling
                // restores 90.
                const float turn = 2 * std::atan2(q.z, q.w);
                if (s.shape == UiShape::Disc) {
                    // The radius is scaled from canvas units to drawable pixels: 12 at a canvas
                    // factor of 1.5 and a pixel scale of 2 becomes 36. Without a positive radius,
                    // half the shorter side makes a square a full circle and a longer rect a pill.
                    const float radius = image->cornerRadius > 0
                                             ? image->cornerRadius * canvas.ScaleFactor() * pixelScale.y
                                             : std::min(rect.size.x, rect.size.y) * 0.5f;
                    AddRounded(rect, radius, color, out);
                } else if (s.shape != UiShape::Count) {
                    const FontAtlas::ShapeUv& uv = atlas_.Shape(s.shape);
                    out.AddQuad(s.texture, rect, uv.uvMin, uv.uvMax, color, turn);
                } else if (s.white) out.AddQuad(s.texture, rect, atlas_.WhiteUv(), atlas_.WhiteUv(), color, turn);
                else out.AddQuad(s.texture, rect, {0, 0}, {1, 1}, color, turn);
            } else if (const auto* text = dynamic_cast<const Text*>(&c)) {
                // One factor, the vertical one, sets the em size, so glyphs keep their proportions
                // when the two axes scale differently.
                const float pixelSize = static_cast<float>(text->fontSize) * canvas.ScaleFactor() * pixelScale.y;
                // Layout appends, so leftovers from the previous text would be drawn again without
                // this.
                glyphs_.clear();
                TextLayout::Layout(atlas_, text->text, pixelSize, rect, text->alignment, glyphs_);
                Color color = text->color;
                color.w *= alpha;
                for (const GlyphQuad& g : glyphs_) out.AddQuad(atlasTexture_, g.rect, g.uvMin, g.uvMax, color);
            }
        }
    }
    // Children follow the entity's own graphics and so paint over them. This also runs for
    // entities without a UiRect, which act as plain groups.
    for (size_t i = 0; i < e.ChildCount(); ++i) Visit(e.Child(i), canvas, pixelScale, false, alpha, out);
}

} // namespace sb
