#include "combat/GunTelegraph.h"

#include "actor/LevelInPlay.h"
#include "combat/Enemy.h"
#include "combat/GunBase.h"
#include "effects/EffectsUtills.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"

namespace sb {

void GunTelegraph::Reflect(Fields& f) {
    f("gun", gun);
    f("warningTime", warningTime);
    f("warning", warning);
    f("muzzleFlash", muzzleFlash);
    f.Require(warningTime >= 0 && warningTime <= 5, "warningTime", "must be from 0 to 5 seconds");
}

void GunTelegraph::OnCreate() {
    if (!gun) gun = Ref<GunBase>(GetComponent<GunBase>());
}

void GunTelegraph::OnActivate() {
    EffectsUtills::TryDisable(warning.Effect.Get());
    EffectsUtills::TryDisable(muzzleFlash.Effect.Get());
    seenCooldown_ = false;
}

void GunTelegraph::OnDeactivate() { EndWarning(); }

// The gun is mounted under its enemy's model; read afresh, as the mount may come after this.
Enemy* GunTelegraph::Carrier() const { return GetEntity().GetComponentInParent<Enemy>(); }

bool GunTelegraph::WarningDue() const {
    const GunBase* g = gun.Get();
    const Enemy* enemy = Carrier();
    if (!g || !enemy || !enemy->IsAlive() || !enemy->GetHealthComponent()) return false;
    const Transform* model = enemy->modelTransform.Get();
    const Transform* player = LevelInPlay::Current().PlayerTransform();
    if (!model || !player) return false;
    if (g->CurrentCooldown() > warningTime) return false;
    // The enemy's own test, as its next update makes it: what it attacks, its gun fires at.
    return enemy->Sight().Look(model->Forward(), player->Position() - model->Position()).attacks;
}

void GunTelegraph::OnLateUpdate() {
    const GunBase* g = gun.Get();
    if (!g) return;
    // A volley sets the pause back to its full length: the only way it grows.
    const float cooldown = g->CurrentCooldown();
    const bool fired = seenCooldown_ && cooldown > lastCooldown_;
    lastCooldown_ = cooldown;
    seenCooldown_ = true;
    if (fired) {
        EndWarning();
        EffectsUtills::Spawn(muzzleFlash);
    }
    const bool due = WarningDue();
    if (due && !warned_ && warning.Effect) warned_ = EffectsUtills::Spawn(warning);
    else if (!due) EndWarning();
    if (warned_ && warned_->despawned) warned_ = nullptr;
}

void GunTelegraph::EndWarning() {
    if (!warned_) return;
    EffectsUtills::Despawn(warned_);
    warned_ = nullptr;
}

SB_REGISTER_COMPONENT(GunTelegraph);

} // namespace sb
