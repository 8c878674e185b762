/*
 * Dims a UI panel's fade while a body of the level shows inside the panel's screen rectangle. Each
 * late update asks Covering() for the target dim, `seeThrough` or 1, and moves the fade one step
 * toward it, while activation sets the target outright. Covering() reads the camera view, the
 * rectangle and the level afresh on each call, so the progress of an ease lives only in the fade's
 * own dim.
 */
#include "ui/SeeThroughOverPlay.h"

#include "actor/IDamagedObject.h"
#include "actor/IEnemy.h"
#include "actor/LevelInPlay.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "platform/input/Screen.h"
#include "platform/ui/UiFade.h"
#include "platform/ui/UiRect.h"
#include "platform/ui/WorldView.h"

#include <algorithm>

namespace sb {

SB_REGISTER_COMPONENT(SeeThroughOverPlay);

void SeeThroughOverPlay::Reflect(Fields& f) {
    f("seeThrough", seeThrough);
    f("easeSeconds", easeSeconds);
    f("bodyHeight", bodyHeight);
    f.Require(seeThrough >= 0 && seeThrough <= 1, "seeThrough", "must be 0 to 1");
    f.Require(easeSeconds >= 0 && easeSeconds <= 10, "easeSeconds", "must be 0 to 10 seconds");
    f.Require(bodyHeight >= 0 && bodyHeight <= 100, "bodyHeight", "must be 0 to 100 units");
}

void SeeThroughOverPlay::OnCreate() {
    fade_ = Ref<UiFade>(GetComponent<UiFade>());
    rect_ = Ref<UiRect>(GetComponent<UiRect>());
}

bool SeeThroughOverPlay::Covering() const {
    const UiRect* rect = rect_.Get();
    const IWorldView* view = MainWorldView::Find();
    // The height check also guards the w / h aspect ratio below against dividing by zero.
    if (!rect || !view || Screen::Height() <= 0) return false;
    const Rect r = rect->ScreenRect();
    const float w = static_cast<float>(Screen::Width()), h = static_cast<float>(Screen::Height());
    auto under = [&](const Transform& body) {
        if (!body.GetEntity().ActiveInHierarchy()) return false;
        for (float up : {0.0f, 0.5f * bodyHeight, bodyHeight}) {
            Vec3 v{};
            // Viewport coordinates are fractions of the screen, scaled below to the rectangle's
            // pixels: 0.5 across a 1920 wide screen is 960.
            if (!view->WorldToViewport(body.Position() + Vec3(0, up, 0), w / h, v) || !view->InView(v)) continue;
            const float x = v.x * w, y = v.y * h;
            if (x >= r.min.x && x <= r.Max().x && y >= r.min.y && y <= r.Max().y) return true;
        }
        return false;
    };
    const LevelInPlay& level = LevelInPlay::Current();
    if (const Transform* player = level.PlayerTransform(); player && under(*player)) return true;
    const auto* enemies = level.Enemies();
    if (enemies)
        for (const Ref<IEnemy>& e : *enemies)
            if (const IEnemy* enemy = e.Get(); enemy && enemy->IsAlive() && under(enemy->Transform())) return true;
    if (const auto* bodies = level.DamagedObjects()) {
        for (const Ref<IDamagedObject>& d : *bodies) {
            IDamagedObject* body = d.Get();
            if (!body) continue;
            // Enemies were asked above, living ones only: a fallen body need not be seen through to.
            bool enemy = false;
            // Matches fallen enemies too, or their bodies would count here after being left out
            // above.
            if (enemies)
                for (const Ref<IEnemy>& e : *enemies)
                    if (IEnemy* other = e.Get(); other && &other->DamagedObject() == body) enemy = true;
            if (!enemy && under(body->Owner())) return true;
        }
    }
    return false;
}

void SeeThroughOverPlay::OnActivate() {
    // Shown over something already: see-through from the first frame, not after an ease.
    if (UiFade* fade = fade_.Get()) fade->SetDim(Covering() ? seeThrough : 1.0f);
}

void SeeThroughOverPlay::OnLateUpdate() {
    UiFade* fade = fade_.Get();
    if (!fade) return;
    const float target = Covering() ? seeThrough : 1.0f;
    // The whole change spans 1 - seeThrough, so the defaults give 0.75 / 0.15 = 5 per second,
    // about 0.083 a frame at 60 fps, done in nine frames. With no ease time, a step of 1 covers
    // the whole range at once.
    const float step = easeSeconds > 0 ? Time::RealFrameTime() * (1 - seeThrough) / easeSeconds : 1.0f;
    const float now = fade->Dim();
    // The clamp to the target keeps a long frame from overshooting it.
    fade->SetDim(now < target ? std::min(target, now + step) : std::max(target, now - step));
}

} // namespace sb
