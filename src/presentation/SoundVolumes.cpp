/*
 * Translates between the audio system's fractional volumes and the whole percents in the save
 * store. Loading touches only what the save holds, while storing writes the master, the groups and
 * the mute together. The two player actions change the audio system first and then store its
 * state, so they still take effect when there is no store.
 */
#include "presentation/SoundVolumes.h"

#include "core/SettingsKeys.h"
#include "platform/SaveStore.h"
#include "platform/audio/AudioSystem.h"

#include <algorithm>
#include <cmath>

namespace sb {

namespace {
using Keys = Tags::SettingsKeys;

const bool declared = [] {
    for (const char* key : {Keys::MasterVolume, Keys::EffectsVolume, Keys::MusicVolume, Keys::UiVolume})
        SaveStore::DeclareRange(key, 0, 100);
    SaveStore::DeclareRange(Keys::Muted, 0, 1);
    return true;
}();

struct GroupKey {
    AudioGroup group;
    const char* key;
};
constexpr GroupKey Groups[] = {{AudioGroup::Effects, Keys::EffectsVolume},
                               {AudioGroup::Music, Keys::MusicVolume},
                               {AudioGroup::Ui, Keys::UiVolume}};

// Clamps before scaling, so 1.3 gives 100, and rounds instead of truncating, so 0.456 gives 46.
int Percent(float volume) { return static_cast<int>(std::lround(std::clamp(volume, 0.0f, 1.0f) * 100)); }
} // namespace

void SoundVolumes::Load(AudioSystem& audio, const SaveStore* saves) {
    (void)declared;
    if (!saves) return;
    // The float divisor matters: 55 becomes 0.55, where integer division would give 0.
    if (saves->HasKey(Keys::MasterVolume)) audio.SetMasterVolume(saves->GetInt(Keys::MasterVolume) / 100.0f);
    for (const GroupKey& g : Groups)
        if (saves->HasKey(g.key)) audio.SetVolume(g.group, saves->GetInt(g.key) / 100.0f);
    if (saves->HasKey(Keys::Muted)) audio.SetMuted(saves->GetInt(Keys::Muted) != 0);
}

void SoundVolumes::Store(const AudioSystem& audio, SaveStore* saves) {
    if (!saves) return;
    saves->SetInt(Keys::MasterVolume, Percent(audio.MasterVolume()));
    for (const GroupKey& g : Groups) saves->SetInt(g.key, Percent(audio.Volume(g.group)));
    saves->SetInt(Keys::Muted, audio.Muted() ? 1 : 0);
}

void SoundVolumes::ToggleMute(AudioSystem& audio, SaveStore* saves) {
    audio.SetMuted(!audio.Muted());
    Store(audio, saves);
}

void SoundVolumes::StepMaster(AudioSystem& audio, SaveStore* saves, int steps) {
    // With steps of 10, one step up from 95 reaches 105 and is held at 100; two down from 15 stop
    // at 0.
    const int percent = std::clamp(Percent(audio.MasterVolume()) + steps * StepPercent, 0, 100);
    audio.SetMasterVolume(percent / 100.0f);
    // Turning the volume up is a wish to hear.
    if (steps > 0) audio.SetMuted(false);
    Store(audio, saves);
}

} // namespace sb
