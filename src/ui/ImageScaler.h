#pragma once
#include "platform/Component.h"
#include "platform/Reflect.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"
#include "platform/ui/Image.h"
#include "platform/ui/Rect.h"
#include "platform/ui/UiRect.h"

namespace sb {

// Gives an image its sprite's aspect ratio at the full width (or height) of its rect. Meant for
// a rect stretched over its parent with a zero size delta: the sized axis keeps the parent's
// extent and the other follows the sprite.
class ImageScaler final : public Component {
public:
    enum class ScaleType : int { Width = 0, Height = 1 };

    void Reflect(Fields& f) override;

    Ref<sb::Image> image;
    ScaleType scaleType = ScaleType::Width;

    // Runs the sizing step again (after the sprite or the layout changed).
    void AA();

    // The size delta that turns a rect whose anchors span `span` (its size without any size
    // delta) into the sprite's aspect at the span's full width or height. Measured against the
    // span rather than the current size, so running the step twice gives the same layout.
    // `sprite` must have area.
    static Vec2 SizeDeltaFor(Vec2 span, Vec2 sprite, ScaleType type);
    // The pixel size of a sprite by name; zero for a name with no image behind it.
    static Vec2 SpritePixels(std::string_view sprite);

    UiRect* RectFrame() const { return rectFrame.Get(); }

protected:
    void OnCreate() override;
    void OnEdited() override;

private:
    Ref<UiRect> rectFrame;
};

} // namespace sb

SB_ENUM_NAMES(sb::ImageScaler::ScaleType, {"Width", sb::ImageScaler::ScaleType::Width},
              {"Height", sb::ImageScaler::ScaleType::Height});
