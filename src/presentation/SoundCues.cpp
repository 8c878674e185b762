/*
 * Turns event-bus keys and the level's end into sounds. OnCreate configures the audio system and
 * prepares the clips, OnActivate starts the music and subscribes, and the two handlers look up the
 * matching clip and play it. Each step fetches the current audio system afresh and does without
 * sound when there is none.
 */
#include "presentation/SoundCues.h"

#include "actor/LevelInPlay.h"
#include "core/EventsManager.h"
#include "platform/Engine.h"
#include "platform/Reflect.h"
#include "platform/Services.h"
#include "platform/TypeRegistry.h"
#include "platform/audio/AudioSystem.h"
#include "core/PlayerSettings.h"

namespace sb {

void SoundCue::Reflect(Fields& f) {
    f("key", key);
    f("clip", clip);
    f.Require(!key.empty(), "key", "names the bus key the cue plays on");
    f.RequireRef("clip", clip, "a cue needs a clip (a SoundClip under data/sounds)");
}

void SoundCues::Reflect(Fields& f) {
    f("settings", settings);
    f("cues", cues);
    f("winClip", winClip);
    f("loseClip", loseClip);
}

void SoundCues::OnCreate() {
    AudioSystem* audio = AudioSystem::Current();
    if (!audio) return;
    audio->Configure(settings.Get());
    // Comes after Configure, so the player's settings are applied on top of the authored ones.
    PlayerSettings::ApplyTo(*audio);
    for (const SoundCue& c : cues)
        if (c.clip) audio->Prepare(*c.clip);
    if (winClip) audio->Prepare(*winClip);
    if (loseClip) audio->Prepare(*loseClip);
}

void SoundCues::OnActivate() {
    if (AudioSystem* audio = AudioSystem::Current(); audio && settings) audio->PlayMusic(settings->music.Get());
    EventsManager& bus = EventsManager::Instance();
    for (const SoundCue& c : cues) subscriptions += bus.Listen(c.key, *this);
    // Only a manager that is there: asking for the instance would make one.
    if (Engine::Current().FindEntity("LevelManager"))
        if (Event<bool>* levelEnd = LevelInPlay::Current().LevelEndEvent())
            subscriptions += levelEnd->Listen(this, &SoundCues::LevelManagerOnOnLevelEnd);
}

void SoundCues::OnEvent(std::string_view eventKey, std::span<const std::any>) {
    AudioSystem* audio = AudioSystem::Current();
    if (!audio) return;
    // Runs through the whole list without stopping at a match, so cues sharing a key can layer
    // several clips.
    for (const SoundCue& c : cues)
        if (c.key == eventKey && c.clip) audio->Play(*c.clip);
}

void SoundCues::LevelManagerOnOnLevelEnd(bool isWin) {
    AudioSystem* audio = AudioSystem::Current();
    // Both clips are optional; an unset one leaves that outcome silent.
    const SoundClip* clip = (isWin ? winClip : loseClip).Get();
    if (audio && clip) audio->Play(*clip);
}

SB_REGISTER_COMPONENT(SoundCues);

} // namespace sb
