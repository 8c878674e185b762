#include "ui/ImageScaler.h"

#include "platform/Entity.h"
#include "platform/TypeRegistry.h"
#include "platform/render/TextureImage.h"

namespace sb {

SB_REGISTER_COMPONENT(ImageScaler);

void ImageScaler::Reflect(Fields& f) {
    f("image", image);
    f("scaleType", scaleType);
}

void ImageScaler::OnEdited() {
    // An image on the scaler's own entity is the one meant when none was picked.
    if (!image) image = Ref<sb::Image>(GetEntity().GetComponent<sb::Image>());
}

void ImageScaler::OnCreate() { AA(); }

Vec2 ImageScaler::SpritePixels(std::string_view sprite) {
    TextureImage pixels;
    if (!TextureImage::Generate(sprite, pixels)) return Vec2(0);
    return Vec2(static_cast<float>(pixels.width), static_cast<float>(pixels.height));
}

Vec2 ImageScaler::SizeDeltaFor(Vec2 span, Vec2 sprite, ScaleType type) {
    float k = 1; // any other value keeps the sprite's own pixel size
    if (type == ScaleType::Width) k = span.x / sprite.x;
    else if (type == ScaleType::Height) k = span.y / sprite.y;
    return sprite * k - span;
}

void ImageScaler::AA() {
    rectFrame = Ref<UiRect>(GetEntity().GetComponent<UiRect>());
    UiRect* rect = rectFrame.Get();
    const sb::Image* img = image.Get();
    if (!rect || !img) return;
    const Vec2 sprite = SpritePixels(img->sprite);
    // A sprite of no known size would divide by zero; leave the layout as authored.
    if (sprite.x <= 0 || sprite.y <= 0) return;
    const Vec2 span = rect->CanvasRect().size - rect->sizeDelta;
    rect->sizeDelta = SizeDeltaFor(span, sprite, scaleType);
}

} // namespace sb
