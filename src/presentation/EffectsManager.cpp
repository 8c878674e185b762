#include "presentation/EffectsManager.h"

#include "core/DelayManager.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Log.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/particles/ParticleSystem.h"
#include "presentation/Effect.h"

#include <algorithm>

namespace sb {

void EffectInfo::Reflect(Fields& f) {
    f("Effect", Effect);
    f("EffectType", EffectType);
}

void EffectsManager::Reflect(Fields& f) { f("effects", effects); }

// Scoped to the run like the manager itself: a locator from an earlier engine must never be called.
std::function<Transform*()>& EffectsManager::Locator() {
    static std::function<Transform*()> locator;
    static uint64_t run = 0;
    if (run != Engine::RunId()) {
        run = Engine::RunId();
        locator = nullptr;
    }
    return locator;
}

void EffectsManager::SetEffectsRootLocator(std::function<Transform*()> locator) { Locator() = std::move(locator); }

SpawnedEffectHandle EffectsManager::PlayEffect(const EffectSpawnInfo& info) {
    ParticleSystem* source = info.Effect.Get();
    if (!source) {
        Log::Warning("Can't find effect");
        return nullptr;
    }
    ParticleSystem* played = source;
    if (info.ShouldCopy) {
        const Transform& t = source->GetTransform();
        Entity& copy = Instantiate(source->GetEntity(), t.Position(), t.Rotation());
        played = copy.GetComponent<ParticleSystem>();
    }
    auto result = std::make_shared<SpawnedEffect>();
    result->Effect = Ref<ParticleSystem>(played);
    ResetIfExecute(info);
    if (info.ShouldAutoDestroy) {
        std::weak_ptr<SpawnedEffect> weak = result;
        auto callback = [this, weak] {
            if (auto handle = weak.lock()) DespawnEffect(handle);
        };
        if (DelayManager* delays = DelayManager::Instance()) {
            if (info.IsUnscaled) result->UnscaledTimer = delays->ExecuteInTimeUnscaled(info.LifeTime, callback);
            else result->DestroyRoutine = delays->ExecuteInTime(info.LifeTime, callback);
        }
    }
    if (info.ShouldCopy) {
        Transform& t = played->GetTransform();
        t.SetLocalScale(source->GetTransform().WorldScale());
        Transform* root = Locator() ? Locator()() : nullptr;
        if (root) t.SetParent(root, true);
    }
    played->GetEntity().SetActive(true);
    played->Play(true);
    // Plays that are over (switched off, or whose system went with its level) are dropped, and so
    // are earlier plays of this very system: the replay has just cancelled their timers, so the
    // list has nothing left to do with them. The list stays as long as the effects really in play,
    // however often a strike or a trail replays its system in place.
    std::erase_if(playingEffects, [source](const SpawnedEffectHandle& h) {
        return h->despawned || !h->Effect || h->Effect.Get() == source;
    });
    playingEffects.push_back(result);
    return result;
}

void EffectsManager::ResetIfExecute(const EffectSpawnInfo& info) {
    for (auto& h : playingEffects)
        if (h->Effect.Get() == info.Effect.Get()) h->CancelDestroy();
}

void EffectsManager::DespawnEffect(const SpawnedEffectHandle& effect) {
    if (!effect) return;
    ParticleSystem* ps = effect->Effect.Get();
    if (!ps) return;
    effect->CancelDestroy();
    effect->despawned = true;
    ps->GetEntity().SetActive(false);
}

const EffectInfo* EffectsManager::GetEffectByType(std::string_view effectName) const {
    for (const EffectInfo& row : effects)
        if (!row.EffectType.empty() && row.EffectType == effectName) return &row;
    return nullptr;
}

SB_REGISTER_COMPONENT(EffectsManager);

} // namespace sb
