#pragma once
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/ui/IPressHandler.h"
#include "platform/ui/IReleaseHandler.h"

namespace sb {

// A clickable element. A click is a press and a release that both land on this button while it
// is interactable, active and enabled; the UI input step decides that and calls Click().
// A non-interactable button still takes the presses on it, so they never fall through to
// whatever lies behind it.
class Button : public Component, public IPressHandler, public IReleaseHandler {
public:
    void Reflect(Fields& f) override;

    bool interactable = true;
    Event<> OnClick;

    // Held down by the pointer now (for a pressed tint).
    bool IsPressed() const { return pressed_; }
    bool IsInteractable() const { return interactable && IsActiveAndEnabled(); }

    // Raises OnClick when interactable; the UI input step calls it.
    void Click();

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;

protected:
    void OnDeactivate() override;

private:
    bool pressed_ = false;
};

} // namespace sb
