#include "effects/EffectsManager.h"

#include "core/DelayManager.h"
#include "effects/Effect.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Log.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/particles/ParticleSystem.h"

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

void EffectsManager::ReservePlays(size_t plays) {
    while (handles_.size() < plays) handles_.push_back(std::make_shared<SpawnedEffect>());
    playingEffects.reserve(plays);
    copies_.reserve(plays);
}

SpawnedEffectHandle EffectsManager::TakeHandle() {
    // Only the pool holds it: nobody can see the record change.
    for (const SpawnedEffectHandle& h : handles_)
        if (h.use_count() == 1) {
            h->CancelDestroy();
            h->Effect = nullptr;
            h->despawned = false;
            h->copiedFrom = nullptr;
            ++h->play;
            return h;
        }
    handles_.push_back(std::make_shared<SpawnedEffect>());
    return handles_.back();
}

ParticleSystem* EffectsManager::TakeCopy(ParticleSystem& source) {
    std::erase_if(copies_, [](const PooledCopy& c) { return !c.copy; }); // went with their level
    for (size_t i = 0; i < copies_.size(); ++i) {
        if (copies_[i].source != &source) continue;
        ParticleSystem* copy = copies_[i].copy.Get();
        copies_.erase(copies_.begin() + static_cast<std::ptrdiff_t>(i));
        return copy;
    }
    return MakeCopy(source);
}

ParticleSystem* EffectsManager::MakeCopy(ParticleSystem& source) {
    const Transform& t = source.GetTransform();
    Entity& made = Instantiate(source.GetEntity(), t.Position(), t.Rotation());
    ++copiesMade_;
    return made.GetComponent<ParticleSystem>();
}

void EffectsManager::Prewarm(const EffectSpawnInfo& info) {
    ParticleSystem* source = info.Effect.Get();
    if (!source || !info.ShouldCopy) return;
    for (const PooledCopy& c : copies_)
        if (c.source == source && c.copy) return;
    ParticleSystem* made = MakeCopy(*source);
    made->GetEntity().SetActive(false);
    Transform& top = source->GetTransform().Root();
    if (&top != &source->GetTransform()) made->GetTransform().SetParent(&top, true);
    copies_.push_back(PooledCopy{source, Ref<ParticleSystem>(made)});
}

SpawnedEffectHandle EffectsManager::PlayEffect(const EffectSpawnInfo& info) {
    ParticleSystem* source = info.Effect.Get();
    if (!source) {
        Log::Warning("Can't find effect");
        return nullptr;
    }
    ParticleSystem* played = info.ShouldCopy ? TakeCopy(*source) : source;
    if (!played) return nullptr;
    SpawnedEffectHandle result = TakeHandle();
    result->Effect = Ref<ParticleSystem>(played);
    if (info.ShouldCopy) result->copiedFrom = source;
    ResetIfExecute(info);
    if (info.ShouldAutoDestroy) {
        // Small enough for std::function to keep inline: no allocation per play.
        SpawnedEffect* record = result.get();
        const uint32_t play = record->play;
        auto callback = [record, play] {
            if (record->play != play) return;
            if (EffectsManager* manager = EffectsManager::Instance()) manager->Despawn(*record);
        };
        if (DelayManager* delays = DelayManager::Instance()) {
            if (info.IsUnscaled) result->UnscaledTimer = delays->ExecuteInTimeUnscaled(info.LifeTime, callback);
            else result->DestroyRoutine = delays->ExecuteInTime(info.LifeTime, callback);
        }
    }
    if (info.ShouldCopy) {
        // Under the effects root, where the source stands and as large as it looks. A reused copy
        // moves straight from where it waited, so it never passes through a scene's root list.
        Transform& t = played->GetTransform();
        const Transform& from = source->GetTransform();
        Transform* root = Locator() ? Locator()() : nullptr;
        if (root && t.Parent() != root) t.SetParent(root, false);
        const Transform* parent = t.Parent();
        t.SetLocalScale(from.WorldScale() / (parent ? parent->WorldScale() : Vec3(1)));
        t.SetPositionAndRotation(from.Position(), from.Rotation());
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
    OnEffectPlayed.Raise(*played);
    return result;
}

void EffectsManager::ResetIfExecute(const EffectSpawnInfo& info) {
    for (auto& h : playingEffects)
        if (h->Effect.Get() == info.Effect.Get()) h->CancelDestroy();
}

void EffectsManager::DespawnEffect(const SpawnedEffectHandle& effect) {
    if (effect) Despawn(*effect);
}

void EffectsManager::Despawn(SpawnedEffect& effect) {
    ParticleSystem* ps = effect.Effect.Get();
    if (!ps || effect.despawned) return;
    effect.CancelDestroy();
    effect.despawned = true;
    ps->GetEntity().SetActive(false);
    // A switched-off copy waits for the next play of its source.
    if (effect.copiedFrom) copies_.push_back(PooledCopy{effect.copiedFrom, Ref<ParticleSystem>(ps)});
}

void EffectsManager::OnDestroy() {
    // Switch-offs still scheduled must not reach records that go with this manager.
    for (const SpawnedEffectHandle& h : handles_) {
        h->CancelDestroy();
        ++h->play;
    }
}

const EffectInfo* EffectsManager::GetEffectByType(std::string_view effectName) const {
    for (const EffectInfo& row : effects)
        if (!row.EffectType.empty() && row.EffectType == effectName) return &row;
    return nullptr;
}

SB_REGISTER_COMPONENT(EffectsManager);

} // namespace sb
