#pragma once
#include "platform/Event.h"
#include "platform/Reflect.h"

namespace sb {

class AudioSystem;

// The player's settings, as the settings screen offers them.
enum class Setting {
    MasterVolume,   // percent 0..100
    EffectsVolume,  // percent 0..100
    MusicVolume,    // percent 0..100
    UiVolume,       // percent 0..100 (the window's keys and the save only)
    Muted,          // 0 or 1
    ReduceMotion,   // 0 or 1: no camera shake, no hit-stop, no colour grade sweep
    ReduceEffects,  // 0 or 1: no post pass
    ShowFrameStats, // 0 or 1: the frame time read-out
};

// The one owner of the player's settings. The save store (Services::Saves()) holds them under
// Tags::SettingsKeys; every read asks it afresh, so there is nothing to keep in step. A change
// goes through Set: it is written back through the store, applied to the mixer at once, and
// announced on Changed, which the renderer (the post pass, the grade sweep, the frame read-out)
// hears; the juice (shake, hit-stop) asks IsOn(ReduceMotion) each time it would move the
// picture. A key the save does not hold is the default: for a volume, what the mixer was set up
// with (data/AudioSettings), so an older save plays as before; for a switch, off.
class PlayerSettings {
public:
    static constexpr int VolumeStep = 10; // percent per press of a volume's + or -

    static int Get(Setting setting);
    static bool IsOn(Setting setting) { return Get(setting) != 0; }
    static int Min(Setting) { return 0; }
    static int Max(Setting setting) { return IsVolume(setting) ? 100 : 1; }
    static bool IsVolume(Setting setting) { return setting <= Setting::UiVolume; }
    static const char* Key(Setting setting);

    // Clamps `value` into the setting's range, applies it and keeps it in the save. False when
    // there is no store or it refused the write (the value still applies for this run).
    static bool Set(Setting setting, int value);
    // A volume by `steps` × VolumeStep; turning any volume up unmutes (a wish to hear).
    static bool Step(Setting setting, int steps);
    static bool Toggle(Setting setting) { return Set(setting, IsOn(setting) ? 0 : 1); }

    // Puts the saved volumes and mute on a mixer just set up from its data (start-up).
    static void ApplyTo(AudioSystem& audio);

    // After every Set, with the setting that changed (its new value is Get's).
    static inline Event<Setting> Changed;
};

} // namespace sb

SB_ENUM_NAMES(sb::Setting, {"MasterVolume", sb::Setting::MasterVolume}, {"EffectsVolume", sb::Setting::EffectsVolume},
              {"MusicVolume", sb::Setting::MusicVolume}, {"UiVolume", sb::Setting::UiVolume},
              {"Muted", sb::Setting::Muted}, {"ReduceMotion", sb::Setting::ReduceMotion},
              {"ReduceEffects", sb::Setting::ReduceEffects}, {"ShowFrameStats", sb::Setting::ShowFrameStats});
