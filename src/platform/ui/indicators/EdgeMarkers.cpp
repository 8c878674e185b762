#include "platform/ui/indicators/EdgeMarkers.h"

#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Log.h"
#include "platform/Reflect.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "platform/input/Screen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/WorldView.h"
#include "platform/ui/indicators/EdgeMarkerSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace sb {

SB_REGISTER_COMPONENT(EdgeMarkers);

void EdgeMarkers::Reflect(Fields& f) {
    f("styles", styles);
    f.Require(!styles.empty(), "styles", "needs at least one style: targets get style 0 unless told otherwise");
}

void EdgeMarkers::OnCreate() {
    if (!GetComponent<Canvas>())
        Log::Error("EdgeMarkers on \"" + GetEntity().Name() +
                   "\" has no Canvas on its entity: its markers are laid out in screen pixels");
}

void EdgeMarkers::OnActivate() { EdgeMarkerSystem::Get().Add(*this); }

void EdgeMarkers::OnDeactivate() {
    if (EdgeMarkerSystem* s = EdgeMarkerSystem::Current()) s->Remove(*this);
    // Nobody places them while the layer is off: a marker left showing would point at where its
    // target was. The next placement after activation shows them again.
    for (Target& t : targets_) Show(t, false);
}

bool EdgeMarkers::AddTarget(Transform& target, int style) {
    if (style < 0 || static_cast<size_t>(style) >= styles.size()) {
        Log::Warning("EdgeMarkers on \"" + GetEntity().Name() + "\": no style " + std::to_string(style) + " (it has " +
                     std::to_string(styles.size()) + "); \"" + target.GetEntity().Name() + "\" is not marked");
        return false;
    }
    for (Target& t : targets_)
        if (t.transform.Get() == &target) {
            t.style = style;
            ApplyStyle(t.marker, style);
            return true;
        }
    Target t;
    t.transform = Ref<Transform>(&target);
    t.style = style;
    t.marker = TakeMarker();
    ApplyStyle(t.marker, style);
    targets_.push_back(std::move(t));
    // Room for every marker in the pool, so freeing one (also for a target destroyed during
    // play, found while placing) never grows it.
    pool_.reserve(targets_.size() + pool_.size());
    return true;
}

void EdgeMarkers::RemoveTarget(const Transform& target) {
    for (size_t i = 0; i < targets_.size(); ++i)
        if (targets_[i].transform.Get() == &target) {
            Release(i);
            return;
        }
}

bool EdgeMarkers::HasTarget(const Transform& target) const { return Find(target) != nullptr; }

const EdgeMarkers::Target* EdgeMarkers::Find(const Transform& target) const {
    for (const Target& t : targets_)
        if (t.transform.Get() == &target) return &t;
    return nullptr;
}

EdgeMarkers::MarkerState EdgeMarkers::MarkerOf(const Transform& target) const {
    const Target* t = Find(target);
    if (!t) return {};
    return MarkerState{t->marker.entity.Get(), t->shown, t->direction};
}

EdgeMarkers::Marker EdgeMarkers::TakeMarker() {
    while (!pool_.empty()) {
        Marker m = pool_.back();
        pool_.pop_back();
        if (m.entity && m.rect && m.image) return m; // unless something destroyed it meanwhile
    }
    Engine& engine = Engine::Current();
    Entity& e = engine.CreateEntity("EdgeMarker", GetEntity().GetScene());
    e.GetTransform().SetParent(&GetTransform(), false);
    UiRect& rect = e.AddComponent<UiRect>();
    rect.anchorMin = rect.anchorMax = Vec2(0, 0); // placed from the canvas's lower-left corner
    rect.pivot = Vec2(0.5f, 0.5f);
    Image& image = e.AddComponent<Image>();
    image.raycastTarget = false;
    image.SetEnabled(false);
    return Marker{Ref<Entity>(&e), Ref<UiRect>(&rect), Ref<Image>(&image)};
}

void EdgeMarkers::ApplyStyle(Marker& marker, int style) {
    const EdgeMarkerStyle& s = styles[static_cast<size_t>(style)];
    if (Image* image = marker.image.Get()) {
        image->sprite = s.sprite;
        image->color = s.color;
    }
    if (UiRect* rect = marker.rect.Get()) rect->sizeDelta = s.size;
}

void EdgeMarkers::Release(size_t index) {
    Target& t = targets_[index];
    Show(t, false);
    pool_.push_back(t.marker);
    targets_.erase(targets_.begin() + static_cast<std::ptrdiff_t>(index));
}

void EdgeMarkers::Show(Target& t, bool shown) {
    t.shown = shown;
    if (Image* image = t.marker.image.Get()) image->SetEnabled(shown);
}

void EdgeMarkers::PlaceMarkers() {
    const IWorldView* camera = MainWorldView::Find();
    const Canvas* canvas = GetComponent<Canvas>();
    const Rect area = canvas ? canvas->CanvasUnitsRect()
                             : Rect{{0, 0}, Vec2(static_cast<float>(Screen::Width()), static_cast<float>(Screen::Height()))};
    const float aspect = static_cast<float>(Screen::Width()) / static_cast<float>(Screen::Height());
    const Vec2 centre = area.size * 0.5f;

    for (size_t i = 0; i < targets_.size();) {
        Target& t = targets_[i];
        const Transform* target = t.transform.Get();
        if (!target) {
            Release(i); // the target was destroyed
            continue;
        }
        ++i;
        Vec3 view;
        if (!camera || !camera->WorldToViewport(target->Position(), aspect, view) || camera->InView(view)) {
            Show(t, false);
            continue;
        }
        // Offsets are taken in canvas units, so the marker lies on the screen's own line from the
        // centre to the target, whatever the screen's shape.
        Vec2 d = (Vec2(view) - 0.5f) * area.size;
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        // Straight behind the camera there is no side to point to; down reads as "behind you".
        d = length > 1e-4f ? d / length : Vec2(0, -1);

        const EdgeMarkerStyle& s = styles[static_cast<size_t>(std::min<size_t>(t.style, styles.size() - 1))];
        // The box markers stay in: the margin all round, and the top inset on top of it.
        const Vec2 lo(std::min(s.edgeMargin, centre.x), std::min(s.edgeMargin, centre.y));
        const Vec2 hi(std::max(area.size.x - s.edgeMargin, centre.x),
                      std::max(area.size.y - s.edgeMargin - s.topInset, centre.y));
        const float tx = d.x > 1e-6f ? (hi.x - centre.x) / d.x : d.x < -1e-6f ? (lo.x - centre.x) / d.x : INFINITY;
        const float ty = d.y > 1e-6f ? (hi.y - centre.y) / d.y : d.y < -1e-6f ? (lo.y - centre.y) / d.y : INFINITY;
        const Vec2 at = centre + d * std::min(tx, ty);

        t.direction = d;
        if (UiRect* rect = t.marker.rect.Get()) rect->anchoredPosition = at;
        if (Entity* e = t.marker.entity.Get())
            e->GetTransform().SetLocalRotation(math::AngleAxis(std::atan2(d.y, d.x) * math::kRadToDeg - 90, {0, 0, 1}));
        Show(t, true);
    }
}

} // namespace sb
