#pragma once
#include "platform/render/RenderPass.h"
#include "platform/render/ui/UiBatchBuilder.h"
#include "platform/render/ui/UiDrawList.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace sb {

class UiPainter;

// The render pass that draws the UI canvases over the 3D scene (see UiBatchBuilder for order,
// sprites and coordinates). Draws nothing when no engine is running. With the built-in font and
// "White" images, a HUD of images and labels is one draw call; each switch to another sprite
// texture and back costs one more.
class UiRenderer : public IRenderPass {
public:
    // A painter of its own over the embedded font.
    UiRenderer();
    // Shares a painter (its atlas, shader and buffers) with other UI passes.
    explicit UiRenderer(std::shared_ptr<UiPainter> painter);
    ~UiRenderer() override;

    void Draw(const FrameTarget& target) override;

    // Names other than "White" are looked up here first, then asked of the resolver (for
    // textures the world renderer owns). 0 from the resolver means "no such sprite".
    void RegisterSprite(std::string name, unsigned texture) { builder_.RegisterSprite(std::move(name), texture); }
    void SetSpriteResolver(std::function<unsigned(std::string_view)> resolver) {
        builder_.SetSpriteResolver(std::move(resolver));
    }

    const std::shared_ptr<UiPainter>& Painter() const { return painter_; }
    // What the last Draw submitted.
    const UiDrawList& LastDrawList() const { return list_; }

private:
    std::shared_ptr<UiPainter> painter_;
    UiBatchBuilder builder_;
    UiDrawList list_;
};

} // namespace sb
