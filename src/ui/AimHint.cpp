/*
 * Plays a looping press, pull and release from a single phase between 0 and 1. Show records the
 * images' authored alphas, rewinds the loop and activates the root. While it shows, OnUpdate
 * advances the phase by real time, and SetPhase passes it to Place, which works out positions and
 * alphas afresh from the phase and the player's place on screen.
 */
#include "ui/AimHint.h"

#include "actor/LevelInPlay.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "platform/input/Screen.h"
#include "platform/tween/Ease.h"
#include "platform/ui/WorldView.h"

#include <algorithm>
#include <cmath>

namespace sb {

SB_REGISTER_COMPONENT(AimHint);

namespace {
// Where the loop's parts begin, as fractions of the period: the finger comes in, pulls, holds
// the full pull a moment and fades as it lets go.
constexpr float kPressEnd = 0.15f, kPullEnd = 0.6f, kHoldEnd = 0.8f;

} // namespace

void AimHint::Reflect(Fields& f) {
    f("root", root);
    f("press", press);
    f("finger", finger);
    f("trail", trail);
    f("pull", pull);
    f("pressOffset", pressOffset);
    f("period", period);
    f.RequireRef("root", root, "is required: the hint is shown and hidden through it");
    f.RequireRef("finger", finger, "is required: the ghost finger");
    // OnUpdate divides by the period, so zero must not get through.
    f.Require(period >= 0.2f && period <= 20, "period", "must be 0.2 to 20 seconds");
}

void AimHint::Show() {
    // Read only once: Place overwrites these alphas, so reading them again at a later Show would
    // take faded values for the authored ones.
    if (authoredAlpha_.empty()) {
        auto alphaOf = [](const Ref<UiRect>& r) {
            const Image* image = r.Get() ? r->GetEntity().GetComponent<Image>() : nullptr;
            return image ? image->color.w : 1.0f;
        };
        authoredAlpha_.push_back(alphaOf(press));
        authoredAlpha_.push_back(alphaOf(finger));
        for (const Ref<UiRect>& dot : trail) authoredAlpha_.push_back(alphaOf(dot));
    }
    // Placed before the root is activated, so the old pose never shows; at phase 0 the alpha is 0
    // and the finger fades in.
    SetPhase(0);
    if (Entity* e = root.Get()) e->SetActive(true);
}

void AimHint::Hide() {
    if (Entity* e = root.Get()) e->SetActive(false);
}

bool AimHint::Showing() const {
    const Entity* e = root.Get();
    return e && e->ActiveInHierarchy();
}

void AimHint::SetPhase(float phase) {
    // Keeps the fraction only, so 1.25 wraps to 0.25 and -0.25 to 0.75.
    phase_ = phase - std::floor(phase);
    Place();
}

void AimHint::OnUpdate() {
    if (!Showing()) return;
    SetPhase(phase_ + Time::RealFrameTime() / period);
}

void AimHint::SetAlpha(UiRect* rect, float alpha) {
    if (!rect) return;
    if (Image* image = rect->GetEntity().GetComponent<Image>()) image->color.w = alpha;
}

void AimHint::Place() {
    // The player's feet on screen; without a player or a view, low in the middle, where the
    // player stands at the start of every level.
    Vec3 at(0.5f, 0.22f, 1);
    const Transform* player = LevelInPlay::Current().PlayerTransform();
    const IWorldView* view = MainWorldView::Find();
    const float aspect = static_cast<float>(Screen::Width()) / static_cast<float>(std::max(1, Screen::Height()));
    Vec3 viewport;
    if (player && view && view->WorldToViewport(player->Position(), aspect, viewport) && viewport.z > 0)
        at = Vec3(std::clamp(viewport.x, 0.1f, 0.9f), std::clamp(viewport.y, 0.15f, 0.9f), viewport.z);

    float travelled = 0, alpha = 1;
    if (phase_ < kPressEnd) {
        alpha = phase_ / kPressEnd;
    } else if (phase_ < kPullEnd) {
        // At phase 0.3 a third of the pull's time has gone, and the ease-out gives about 0.56 of
        // the way.
        travelled = EaseValue(Ease::OutQuad, (phase_ - kPressEnd) / (kPullEnd - kPressEnd));
    } else {
        travelled = 1;
        // Phase 0.9 is halfway through the release, so alpha is 0.5.
        if (phase_ >= kHoldEnd) alpha = 1 - (phase_ - kHoldEnd) / (1 - kHoldEnd);
    }
    auto put = [&](UiRect* rect, Vec2 offset) {
        if (!rect) return;
        // Both anchors share one point, which makes the anchored position a plain offset from the
        // player.
        rect->anchorMin = rect->anchorMax = Vec2(at.x, at.y);
        rect->anchoredPosition = pressOffset + offset;
    };
    // Walks authoredAlpha_ in the order Show filled it: press, finger, then the dots.
    size_t a = 0;
    put(press.Get(), Vec2(0));
    SetAlpha(press.Get(), authoredAlpha_.empty() ? 1 : authoredAlpha_[a] * alpha);
    ++a;
    put(finger.Get(), pull * travelled);
    SetAlpha(finger.Get(), authoredAlpha_.size() > a ? authoredAlpha_[a] * alpha : alpha);
    ++a;
    const float dots = static_cast<float>(trail.size() + 1);
    for (size_t i = 0; i < trail.size(); ++i, ++a) {
        // Three dots sit at 0.25, 0.5 and 0.75 of the pull, and each appears once the finger has
        // reached it.
        const float along = static_cast<float>(i + 1) / dots;
        put(trail[i].Get(), pull * along);
        const float shown = travelled >= along ? alpha : 0;
        SetAlpha(trail[i].Get(), authoredAlpha_.size() > a ? authoredAlpha_[a] * shown : shown);
    }
}

} // namespace sb
