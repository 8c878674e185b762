#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiRect.h"

#include <vector>

namespace sb {

class Entity;

// The first-run hint of the HUD: a ghost finger presses at the player, pulls back along `pull`
// and lets go, over and over, with dots along its way and a line of text, until the game hides
// it at the first dash. It follows the player's place on screen (the main view's) and moves on
// real time, so it plays at the same pace while the game runs in slow motion. Nothing of it takes
// the pointer: drags reach the surface below.
class AimHint final : public Component {
public:
    void Reflect(Fields& f) override;

    Ref<Entity> root;          // shown and hidden as a whole
    Ref<UiRect> press;         // where the finger presses, at the player
    Ref<UiRect> finger;        // the finger; its pivot is the fingertip
    std::vector<Ref<UiRect>> trail; // dots from the press to the finger, in order
    Vec2 pull{0, -280};        // canvas units from the press to the end of the pull
    Vec2 pressOffset{0, 40};   // canvas units from the player's feet to the press
    float period = 2.0f;       // real seconds of one press, pull and release

    void Show();
    void Hide();
    bool Showing() const;
    // Where the finger is in its loop, 0..1 (for tests and screenshots).
    float Phase() const { return phase_; }
    // Moves the loop to `phase` (0..1) at once.
    void SetPhase(float phase);

protected:
    void OnUpdate() override;

private:
    void Place();
    void SetAlpha(UiRect* rect, float alpha);

    float phase_ = 0;
    std::vector<float> authoredAlpha_; // press, finger, trail...
};

} // namespace sb
