/*
 * Lets keys press a screen's back and confirm buttons. Each update looks for a fresh press, checks
 * that the owning screen is on top and then clicks the button, so a key takes the same path as a
 * pointer click. gActedIn is shared by all instances.
 */
#include "ui/ScreenKeys.h"

#include "platform/Engine.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/input/Keyboard.h"
#include "ui/ScreenBase.h"
#include "ui/ScreensManager.h"

#include <cstdint>

namespace sb {

SB_REGISTER_COMPONENT(ScreenKeys);

namespace {
// The frame (framesRun: paused ones count) in which a screen key last acted.
uint64_t gActedIn = UINT64_MAX;
} // namespace

void ScreenKeys::Reflect(Fields& f) {
    f("back", back);
    f("confirm", confirm);
    f("yieldTo", yieldTo);
}

void ScreenKeys::OnStart() { screen_ = GetComponentInParent<ScreenBase>(); }

// An active yieldTo entity silences the keys even while the screen itself is on top.
bool ScreenKeys::OnTop() const {
    const ScreensManager* screens = ScreensManager::Instance();
    if (!screens || !screen_ || screens->TopScreen() != screen_) return false;
    const Entity* over = yieldTo.Get();
    return !over || !over->ActiveInHierarchy();
}

void ScreenKeys::OnUpdate() {
    const bool backPressed = Keyboard::PressedThisFrame(Key::Escape) || Keyboard::PressedThisFrame(Key::Back);
    const bool confirmPressed = Keyboard::PressedThisFrame(Key::Enter) || Keyboard::PressedThisFrame(Key::Space);
    if (!backPressed && !confirmPressed) return;
    const uint64_t frame = Engine::Current().TimeData().framesRun;
    // A click may bring another screen to the top within the frame; without this check its own
    // ScreenKeys could act on the same press.
    if (gActedIn == frame || !OnTop()) return;
    // Back wins when both kinds of key go down in one frame.
    Button* button = backPressed ? back.Get() : confirm.Get();
    if (!button || !button->IsInteractable()) return;
    gActedIn = frame;
    button->Click();
}

} // namespace sb
