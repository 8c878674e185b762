#pragma once
#include "core/IEventHandler.h"
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/audio/AudioSettings.h"
#include "platform/audio/SoundClip.h"

#include <string>
#include <vector>

namespace sb {

// A sound for a bus key: a kill ("Game/EnemyDown"), a button's key ("Menu/StartGame", ...).
struct SoundCue {
    std::string key;
    Ref<SoundClip> clip;

    void Reflect(Fields& f);
};

// The game's sound set-up and the cues that no effect carries, in the persistent scene: applies
// the audio settings and the player's saved volumes, starts the music bed, plays a clip for each
// listed bus key, and the win or game-over sting when a battle ends. It only listens.
class SoundCues final : public Component, public IEventHandler {
public:
    std::string_view TypeName() const override { return "SoundCues"; }
    void Reflect(Fields& f) override;

    Ref<AudioSettings> settings;
    std::vector<SoundCue> cues;
    Ref<SoundClip> winClip;
    Ref<SoundClip> loseClip;

    void OnEvent(std::string_view eventKey, std::span<const std::any> pars) override;

protected:
    void OnCreate() override;
    void OnActivate() override;

private:
    void LevelManagerOnOnLevelEnd(bool isWin);
};

} // namespace sb
