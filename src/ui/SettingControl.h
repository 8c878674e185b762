#pragma once
#include "core/PlayerSettings.h"
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"

namespace sb {

// One row of the settings screen: shows a setting's value and changes it from its buttons. A
// volume has `decrease` and `increase` (a step of PlayerSettings::VolumeStep each); a switch has
// `toggle`. The value shows in `valueText` ("80%", "On", "Off") and follows any change, from here
// or elsewhere (the window's keys), while the row is shown.
class SettingControl final : public Component {
public:
    void Reflect(Fields& f) override;

    Setting setting = Setting::MasterVolume;
    Ref<Text> valueText;
    Ref<Button> decrease;
    Ref<Button> increase;
    Ref<Button> toggle;

    // What valueText shows for the setting's value now.
    std::string ValueLabel() const;

protected:
    void OnActivate() override;

private:
    void Refresh();
    void Decrease() { Changed(PlayerSettings::Step(setting, -1)); }
    void Increase() { Changed(PlayerSettings::Step(setting, 1)); }
    void Toggle() { Changed(PlayerSettings::Toggle(setting)); }
    void Changed(bool kept);
    void SettingChanged(Setting) { Refresh(); }
};

} // namespace sb
