/*
 * Turns the running engine's UI into a draw list on each Draw and hands it to a painter that
 * several renderers may share.
 */
#include "platform/render/ui/UiRenderer.h"

#include "platform/Engine.h"
#include "platform/render/ui/FontAtlas.h"
#include "platform/render/ui/UiPainter.h"

namespace sb {

UiRenderer::UiRenderer() : UiRenderer(std::make_shared<UiPainter>(FontAtlas::Default())) {}

UiRenderer::UiRenderer(std::shared_ptr<UiPainter> painter)
    : painter_(painter ? std::move(painter) : std::make_shared<UiPainter>(FontAtlas::Default())),
      builder_(painter_->Atlas()) {}

UiRenderer::~UiRenderer() = default;

void UiRenderer::Draw(const FrameTarget& target) {
    // Cleared before the early return, so LastDrawList() is empty when no engine runs or the
    // shader failed.
    list_.Clear();
    Engine* engine = Engine::CurrentOrNull();
    if (!engine || !painter_->EnsureGl()) return;
    builder_.SetAtlasTexture(painter_->AtlasTexture());
    builder_.Build(*engine, target, list_);
    painter_->Draw(list_, target);
}

} // namespace sb
