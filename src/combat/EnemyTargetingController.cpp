#include "combat/EnemyTargetingController.h"

#include "actor/IDamagedObject.h"
#include "combat/WeaponBase.h"
#include "core/NeededRef.h"
#include "platform/Assets.h"
#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(EnemyTargetingController);

void EnemyTargetingController::Reflect(Fields& f) {
    f("gunTemplate", gunTemplate);
    f("gunTransform", gunTransform);
    f("handTransform", handTransform);
    f.RequireRef("gunTemplate", gunTemplate, "is required: the weapon the enemy fights with");
    f.RequireRef("gunTransform", gunTransform, "is required: the mount the weapon is held at");
}

void EnemyTargetingController::MountWeapon() {
    if (mounted_) return;
    mounted_ = true;
    const WeaponBase* templ = Needed(gunTemplate, *this, "gunTemplate");
    if (!templ) return;
    WeaponBase& weapon = Instantiate(*templ);
    gun = weapon;
    Transform& t = weapon.GetTransform();
    if (Transform* mount = Needed(gunTransform, *this, "gunTransform")) {
        t.SetParent(mount);
        t.SetPosition(mount->Position());
    }
    // The facing the enemy had when the weapon was mounted; from then on it turns with the mount.
    t.SetForward(GetTransform().Forward());
    // Its model in the hand, placed as authored about the hand's grip point.
    if (Transform* hand = handTransform.Get())
        if (Transform* model = weapon.HeldModel()) model->SetParent(hand, false);
}

bool EnemyTargetingController::TryShot(BulletList& bullets) {
    WeaponBase* weapon = gun.Get();
    if (!Enabled() || !weapon) {
        bullets.reset();
        return false;
    }
    // The weapon sets `bullets` itself (a gun refills the caller's list, a blade empties it).
    return weapon->Fire(bullets);
}

void EnemyTargetingController::TryDamage(Entity& entity) {
    IDamagedObject* target = entity.GetComponentInParent<IDamagedObject>();
    if (!target || &target->Owner() == &GetTransform()) return;
    if (WeaponBase* weapon = gun.Get()) weapon->Damage(*target);
}

} // namespace sb
