/*
 * Runs a gun's firing cycle: the frame update counts the pause down, and a successful shot
 * restarts it and takes one pooled bullet per muzzle. Sizing the pool before battle uses the same
 * pause and muzzle list, so it follows the gun's tuning.
 */
#include "combat/GunBase.h"

#include "combat/BulletBase.h"
#include "combat/BulletPool.h"
#include "core/NeededRef.h"
#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"

#include <algorithm>
#include <cmath>

namespace sb {

SB_REGISTER_COMPONENT(GunBase);

void GunBase::Reflect(Fields& f) {
    f("bulletTemplate", bulletTemplate);
    f.RequireRef("bulletTemplate", bulletTemplate, "is required: the bullet template the gun spawns");
    f("cooldownTime", cooldownTime);
    f("spawnBulletPositions", spawnBulletPositions);
    f("heldModel", heldModel);
}

void GunBase::OnUpdate() {
    currentCooldown = CooledDown(currentCooldown, Time::FrameTime());
}

size_t GunBase::BulletsInFlight(float reach) const {
    const BulletBase* tmpl = bulletTemplate.Get();
    if (!tmpl) return 0;
    size_t volleys = MaxVolleysInFlight;
    if (tmpl->speed > 0 && cooldownTime > 0 && reach >= 0) {
        const double flight = static_cast<double>(reach) / tmpl->speed;
        // Reach 30, speed 10 and a pause of 0.5 give a flight of 3 seconds, so 6 + 1 = 7 volleys;
        // two muzzles make 14 bullets.
        volleys = std::min<size_t>(MaxVolleysInFlight, static_cast<size_t>(std::ceil(flight / cooldownTime)) + 1);
    }
    return volleys * spawnBulletPositions.size();
}

void GunBase::PrewarmForBattle(float reach) {
    const BulletBase* tmpl = bulletTemplate.Get();
    Scene* scene = GetEntity().GetScene();
    if (!tmpl || !scene) return;
    // Parked where the gun stands: no frame runs while they are out, so they meet nothing there.
    BulletPool::Instance().Prewarm(*tmpl, BulletsInFlight(reach), *scene, GetTransform().Position());
}

bool GunBase::Fire(BulletList& bullets) {
    // Clearing keeps the list's capacity, so room reserved by the caller survives, and a refused
    // shot leaves no bullets from the previous volley.
    if (bullets) bullets->clear();
    else bullets.emplace();
    if (!IsReady()) return false;
    currentCooldown = cooldownTime;
    // A gun without muzzles still counts as firing: the enemy plays its attack all the same.
    const BulletBase* tmpl = Needed(bulletTemplate, *this, "bulletTemplate");
    if (!tmpl) return true;
    for (const Ref<Transform>& muzzle : spawnBulletPositions) {
        const Transform* t = muzzle.Get();
        // An empty muzzle entry is skipped, though BulletsInFlight still counts it.
        if (!t) continue;
        bullets->push_back(&BulletPool::Instance().Spawn(*tmpl, t->Position(), t->Rotation()));
    }
    return true;
}

} // namespace sb
