#include "combat/GunBase.h"

#include "combat/BulletBase.h"
#include "combat/BulletPool.h"
#include "core/NeededRef.h"
#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"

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

bool GunBase::Fire(BulletList& bullets) {
    if (bullets) bullets->clear();
    else bullets.emplace();
    if (!IsReady()) return false;
    currentCooldown = cooldownTime;
    // A gun without muzzles still counts as firing: the enemy plays its attack all the same.
    const BulletBase* tmpl = Needed(bulletTemplate, *this, "bulletTemplate");
    if (!tmpl) return true;
    for (const Ref<Transform>& muzzle : spawnBulletPositions) {
        const Transform* t = muzzle.Get();
        if (!t) continue;
        bullets->push_back(&BulletPool::Instance().Spawn(*tmpl, t->Position(), t->Rotation()));
    }
    return true;
}

} // namespace sb
