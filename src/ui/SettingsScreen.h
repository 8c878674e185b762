#pragma once
#include "core/IEventHandler.h"
#include "platform/Entity.h"
#include "platform/Ref.h"
#include "platform/ui/Text.h"
#include "ui/ScreenBase.h"

namespace sb {

// The player's settings: its rows are SettingControls, its Back button sends "Settings/Back"
// (SettingsOpener goes back to the screen before). "Reset progress" sends
// "Settings/ResetProgress", which brings up `confirmPrompt` over the screen; its answers send
// "Settings/ResetConfirm" (the progress is forgotten, the settings stay, `resetNote` says so) or
// "Settings/ResetCancel". Every showing starts with the prompt down and no note.
class SettingsScreen final : public ScreenBase, public IEventHandler {
public:
    void Reflect(Fields& f) override;

    Ref<Entity> confirmPrompt;
    Ref<Text> resetNote; // optional

    void OnEvent(std::string_view eventKey, std::span<const std::any> pars) override;

protected:
    void OnActivate() override;

private:
    void SetPrompt(bool shown);
    void SetNote(const char* text);
};

} // namespace sb
