#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"

namespace sb {

class UiFade;
class UiRect;

// Makes a panel over the game (the HUD's helper banner) see-through while something of the game
// is under it: while the player, a living enemy or a damageable body of the level (a bomb) stands, feet,
// middle or head, within the panel's screen rectangle as the main camera sees it, the panel's
// fade is dimmed to `seeThrough`, easing there and back over `easeSeconds` of real time. What
// the player has to read in play is never hidden by what tells them about it.
class SeeThroughOverPlay final : public Component {
public:
    std::string_view TypeName() const override { return "SeeThroughOverPlay"; }
    void Reflect(Fields& f) override;

    float seeThrough = 0.25f; // what is left of the panel's alpha with something under it
    float easeSeconds = 0.15f; // real seconds for a whole change
    float bodyHeight = 1.8f;   // a body is looked for at its feet, half and whole this high

    // Whether something of the game lies under the panel now.
    bool Covering() const;

protected:
    void OnCreate() override;
    void OnActivate() override;
    void OnLateUpdate() override;

private:
    Ref<UiFade> fade_;
    Ref<UiRect> rect_;
};

} // namespace sb
