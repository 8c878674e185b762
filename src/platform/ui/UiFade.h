#pragma once
#include "platform/Component.h"

namespace sb {

// Fades a UI subtree: every graphic at and below its entity is drawn with its alpha times
// Alpha(), which eases from `from` to `to` over `duration` seconds of real time each time the
// entity comes on (so a screen fades in whenever it is shown, also in slow motion, and while the
// game is paused). Input is untouched: a button is pressable while it fades.
class UiFade : public Component {
public:
    void Reflect(Fields& f) override;

    float from = 0;
    float to = 1;
    float duration = 0.25f; // real seconds

    // The eased alpha times the dim its owner set.
    float Alpha() const;
    bool Done() const { return elapsed_ >= duration; }
    // A further factor (0..1, 1 unless set) that another component sets as it likes, e.g. to
    // see through a panel to what it would hide; kept across activations.
    void SetDim(float dim);
    float Dim() const { return dim_; }
    bool UpdatesWhilePaused() const override { return true; }

protected:
    void OnActivate() override { elapsed_ = 0; }
    void OnUpdate() override;

private:
    float elapsed_ = 0;
    float dim_ = 1;
};

} // namespace sb
