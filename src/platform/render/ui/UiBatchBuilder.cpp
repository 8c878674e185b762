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
#include "platform/ui/UiRect.h"

#include <algorithm>
#include <cmath>

namespace sb {

UiBatchBuilder::UiBatchBuilder(const FontAtlas& atlas) : atlas_(atlas) {
    canvases_.reserve(16);
    found_.reserve(16);
    glyphs_.reserve(256);
}

void UiBatchBuilder::RegisterSprite(std::string name, unsigned texture) { sprites_[std::move(name)] = texture; }

UiBatchBuilder::Sprite UiBatchBuilder::Resolve(std::string_view name) {
    if (name.empty() || name == "White") return {atlasTexture_, true};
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
    std::sort(canvases_.begin(), canvases_.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder < b->sortingOrder;
        return a->ActivationSequence() < b->ActivationSequence();
    });
}

void UiBatchBuilder::Build(Engine& engine, const FrameTarget& target, UiDrawList& out) {
    out.Clear();
    CollectCanvases(engine);
    if (target.width <= 0 || target.height <= 0) return;
    const Vec2 pixelScale(static_cast<float>(target.width) / static_cast<float>(Screen::Width()),
                          static_cast<float>(target.height) / static_cast<float>(Screen::Height()));
    for (const Canvas* c : canvases_) BuildCanvas(*c, pixelScale, out);
}

void UiBatchBuilder::BuildCanvas(const Canvas& canvas, Vec2 pixelScale, UiDrawList& out) {
    Visit(canvas.GetEntity(), canvas, pixelScale, true, out);
}

void UiBatchBuilder::Visit(const Entity& e, const Canvas& canvas, Vec2 pixelScale, bool root, UiDrawList& out) {
    if (!e.ActiveInHierarchy()) return;
    if (!root && e.GetComponent<Canvas>()) return; // drawn as a root of its own
    if (const UiRect* ui = e.GetComponent<UiRect>()) {
        const Rect screen = ui->ScreenRect();
        const Rect rect{screen.min * pixelScale, screen.size * pixelScale};
        const Button* button = e.GetComponent<Button>();
        const bool pressed = button && button->IsActiveAndEnabled() && button->IsPressed();
        for (size_t i = 0; i < e.ComponentCount(); ++i) {
            const Component& c = e.ComponentAt(i);
            if (!c.IsActiveAndEnabled()) continue;
            if (const auto* image = dynamic_cast<const Image*>(&c)) {
                Color color = image->color;
                if (pressed) color = Color(Vec3(color) * kPressedTint, color.w);
                const Sprite s = Resolve(image->sprite);
                // An image turns with its entity's roll (an edge marker pointing at its target).
                const Quat q = e.GetTransform().LocalRotation();
                const float turn = 2 * std::atan2(q.z, q.w);
                if (s.white) out.AddQuad(s.texture, rect, atlas_.WhiteUv(), atlas_.WhiteUv(), color, turn);
                else out.AddQuad(s.texture, rect, {0, 0}, {1, 1}, color, turn);
            } else if (const auto* text = dynamic_cast<const Text*>(&c)) {
                const float pixelSize = static_cast<float>(text->fontSize) * canvas.ScaleFactor() * pixelScale.y;
                glyphs_.clear();
                TextLayout::Layout(atlas_, text->text, pixelSize, rect, text->alignment, glyphs_);
                for (const GlyphQuad& g : glyphs_) out.AddQuad(atlasTexture_, g.rect, g.uvMin, g.uvMax, text->color);
            }
        }
    }
    for (size_t i = 0; i < e.ChildCount(); ++i) Visit(e.Child(i), canvas, pixelScale, false, out);
}

} // namespace sb
