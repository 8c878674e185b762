/*
 * Runs the reset-progress dialogue of the settings screen from three bus events: the request
 * raises the prompt, and confirm or cancel lowers it. The prompt entity's active flag is the only
 * record that a question is open.
 */
#include "ui/SettingsScreen.h"

#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/NeededRef.h"
#include "core/Progress.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(SettingsScreen);

void SettingsScreen::Reflect(Fields& f) {
    f("confirmPrompt", confirmPrompt);
    f("resetNote", resetNote);
    f.RequireRef("confirmPrompt", confirmPrompt, "is required: progress is never reset without asking");
}

void SettingsScreen::OnActivate() {
    EventsManager& bus = EventsManager::Instance();
    for (const char* key : {EventKeys::SettingsResetProgress, EventKeys::SettingsResetConfirm, EventKeys::SettingsResetCancel})
        subscriptions += bus.Listen(key, *this);
    // Screen instances are reused, so a prompt or note left from the last showing must be cleared
    // here.
    SetPrompt(false);
    SetNote("");
}

void SettingsScreen::OnEvent(std::string_view eventKey, std::span<const std::any>) {
    if (eventKey == EventKeys::SettingsResetProgress) {
        // Drops the result of an earlier reset while the question is asked again.
        SetNote("");
        SetPrompt(true);
    } else if (eventKey == EventKeys::SettingsResetConfirm) {
        // Only an answer to the prompt on screen counts.
        Entity* prompt = confirmPrompt.Get();
        // A confirm event that comes with the prompt down, such as a second one after the first
        // lowered it, resets nothing.
        if (!prompt || !prompt->ActiveSelf()) return;
        SetPrompt(false);
        SetNote(Progress::Reset() ? "Progress reset" : "No saved progress to reset");
    } else if (eventKey == EventKeys::SettingsResetCancel) {
        SetPrompt(false);
    }
}

void SettingsScreen::SetPrompt(bool shown) {
    if (Entity* prompt = Needed(confirmPrompt, *this, "confirmPrompt")) prompt->SetActive(shown);
}

void SettingsScreen::SetNote(const char* text) {
    if (Text* note = resetNote.Get()) note->text = text;
}

} // namespace sb
