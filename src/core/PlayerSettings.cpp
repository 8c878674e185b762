/*
 * Reads and writes the player's settings through the save store, with the mixer as second source
 * for volumes and mute. Get prefers a saved value, then asks the mixer, or gives 0 for a switch.
 * Step ends in Set, which clamps, applies, saves and then announces; ApplyTo carries saved sound
 * values to a mixer.
 */
#include "core/PlayerSettings.h"

#include "core/SettingsKeys.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace sb {

namespace {
using Keys = Tags::SettingsKeys;

// The range declarations and ApplyTo both walk this list, so a volume missing here would get
// neither a declared range nor a restore.
constexpr Setting All[] = {Setting::MasterVolume, Setting::EffectsVolume, Setting::MusicVolume,
                           Setting::UiVolume,     Setting::Muted,         Setting::ReduceMotion,
                           Setting::ReduceEffects, Setting::ShowFrameStats};

const bool declared = [] {
    for (Setting s : All) SaveStore::DeclareRange(PlayerSettings::Key(s), PlayerSettings::Min(s), PlayerSettings::Max(s));
    return true;
}();

std::optional<AudioGroup> GroupOf(Setting s) {
    switch (s) {
    case Setting::EffectsVolume: return AudioGroup::Effects;
    case Setting::MusicVolume: return AudioGroup::Music;
    case Setting::UiVolume: return AudioGroup::Ui;
    default: return std::nullopt;
    }
}

// Rounded, not truncated: 0.666 reads as 67.
int Percent(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * 100)); }

// What the mixer plays `s` at now; 100 % (or not muted) without one.
int MixerValue(Setting s) {
    const AudioSystem* audio = AudioSystem::Current();
    if (!audio) return s == Setting::Muted ? 0 : 100;
    if (s == Setting::Muted) return audio->Muted() ? 1 : 0;
    if (s == Setting::MasterVolume) return Percent(audio->MasterVolume());
    // Only the three group volumes may get here, as GroupOf is empty for the rest; Get asks for
    // nothing but volumes and Muted.
    return Percent(audio->Volume(*GroupOf(s)));
}

void ApplyToMixer(AudioSystem& audio, Setting s, int value) {
    if (s == Setting::Muted) audio.SetMuted(value != 0);
    else if (s == Setting::MasterVolume) audio.SetMasterVolume(value / 100.0f);
    else if (const std::optional<AudioGroup> group = GroupOf(s)) audio.SetVolume(*group, value / 100.0f);
}
} // namespace

const char* PlayerSettings::Key(Setting s) {
    switch (s) {
    case Setting::MasterVolume: return Keys::MasterVolume;
    case Setting::EffectsVolume: return Keys::EffectsVolume;
    case Setting::MusicVolume: return Keys::MusicVolume;
    case Setting::UiVolume: return Keys::UiVolume;
    case Setting::Muted: return Keys::Muted;
    case Setting::ReduceMotion: return Keys::ReduceMotion;
    case Setting::ReduceEffects: return Keys::ReduceEffects;
    case Setting::ShowFrameStats: return Keys::ShowFrameStats;
    }
    return Keys::ReduceMotion;
}

int PlayerSettings::Get(Setting s) {
    (void)declared;
    const SaveStore* saves = Services::Saves();
    if (saves && saves->HasKey(Key(s))) return saves->GetInt(Key(s));
    if (IsVolume(s) || s == Setting::Muted) return MixerValue(s);
    return 0;
}

bool PlayerSettings::Set(Setting s, int value) {
    value = std::clamp(value, Min(s), Max(s));
    if (AudioSystem* audio = AudioSystem::Current()) ApplyToMixer(*audio, s, value);
    SaveStore* saves = Services::Saves();
    const bool kept = saves && saves->SetInt(Key(s), value);
    // Raised after the write, so a listener calling Get reads the stored value; a failed write is
    // announced too.
    Changed.Raise(s);
    return kept;
}

bool PlayerSettings::Step(Setting s, int steps) {
    if (!IsVolume(s)) return false;
    // Set does the clamping: 95 and one step up asks for 105 and gives 100.
    bool kept = Set(s, Get(s) + steps * VolumeStep);
    // Set stands left of && so that unmuting still happens when the volume write failed.
    if (steps > 0 && IsOn(Setting::Muted)) kept = Set(Setting::Muted, 0) && kept;
    return kept;
}

void PlayerSettings::ApplyTo(AudioSystem& audio) {
    const SaveStore* saves = Services::Saves();
    if (!saves) return;
    // A key the save lacks is passed over, which leaves the mixer its own value.
    for (Setting s : All)
        if ((IsVolume(s) || s == Setting::Muted) && saves->HasKey(Key(s))) ApplyToMixer(audio, s, saves->GetInt(Key(s)));
}

} // namespace sb
