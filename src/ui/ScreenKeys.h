#pragma once
#include "platform/Component.h"
#include "platform/Entity.h"
#include "platform/Ref.h"
#include "platform/ui/Button.h"

namespace sb {

class ScreenBase;

// The keys of a screen, as a player expects them on a phone and at a desk: the back action
// (Escape, the phone's back) presses `back`, Enter or Space press `confirm`, the screen's one
// obvious button (Start, Resume, Next). A key presses the button itself (Button::Click), so it
// does what a click does, sound included, and nothing while the button is not interactable.
//
// Keys act only while the screen this sits under is the one on top (ScreensManager::TopScreen)
// and `yieldTo`, a panel over it with keys of its own (the settings' confirm prompt), is not
// shown; and only one key acts in a frame, so a back that brings up another screen is not taken
// again by that one. Runs in paused frames too (the pause screen and the settings over it).
class ScreenKeys final : public Component {
public:
    void Reflect(Fields& f) override;
    bool UpdatesWhilePaused() const override { return true; }

    Ref<Button> back;     // optional
    Ref<Button> confirm;  // optional
    Ref<Entity> yieldTo;  // optional

protected:
    void OnStart() override;
    void OnUpdate() override;

private:
    bool OnTop() const;

    ScreenBase* screen_ = nullptr;
};

} // namespace sb
