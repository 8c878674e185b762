#pragma once
#include "core/SingletonComponent.h"
#include "effects/EffectInfo.h"
#include "effects/EffectSpawnInfo.h"
#include "effects/SpawnedEffect.h"
#include "platform/Event.h"

#include <functional>
#include <string_view>
#include <vector>

namespace sb {

class Transform;

// Plays every particle effect of the game: in place or as a copy under the current level's
// effects container, switched off again after a lifetime in game or real time.
class EffectsManager final : public SingletonComponent<EffectsManager> {
public:
    std::vector<EffectInfo> effects;

    void Reflect(Fields& f) override;

    SpawnedEffectHandle PlayEffect(const EffectSpawnInfo& info);
    // Makes a switched-off copy of a copied effect ahead of its first play (when its carrier is
    // built with the level), so that play in the middle of a battle clones nothing. The copy
    // waits beside the carrier's top-most parent and goes with it. Nothing for in-place effects or
    // when a copy is already waiting.
    void Prewarm(const EffectSpawnInfo& info);
    void DespawnEffect(const SpawnedEffectHandle& effect);
    const EffectInfo* GetEffectByType(std::string_view effectName) const;

    size_t PlayingCount() const { return playingEffects.size(); }
    // Raised after every successful play, with the system played (the copy when copied): for
    // whatever wants to see the juice go off (tests, a recorder) without touching the carriers.
    Event<ParticleSystem&> OnEffectPlayed;

    // Where copies go: the current level's effects container. The level flow installs the lookup;
    // without one (or without a level) copies stay at the top of the active scene.
    static void SetEffectsRootLocator(std::function<Transform*()> locator);

    // Copies made so far and handles kept for reuse (a busy battle plays an effect every few
    // frames; neither a handle nor a copy is made anew once the pools cover the peak).
    size_t CopiesMade() const { return copiesMade_; }
    // Room for `plays` effects playing at once: handles made and lists sized ahead (a level asks
    // for as many as it has systems), so a battle's plays allocate nothing.
    void ReservePlays(size_t plays);

protected:
    void OnDestroy() override;

private:
    struct PooledCopy {
        const ParticleSystem* source;
        Ref<ParticleSystem> copy;
    };

    void ResetIfExecute(const EffectSpawnInfo& info);
    static std::function<Transform*()>& Locator();
    SpawnedEffectHandle TakeHandle();
    ParticleSystem* TakeCopy(ParticleSystem& source);
    ParticleSystem* MakeCopy(ParticleSystem& source);
    void Despawn(SpawnedEffect& effect);

    std::vector<SpawnedEffectHandle> playingEffects;
    std::vector<SpawnedEffectHandle> handles_;
    std::vector<PooledCopy> copies_;
    size_t copiesMade_ = 0;
};

} // namespace sb
