#include "combat/CatanaWeapon.h"

#include "actor/HealthComponent.h"
#include "actor/LevelInPlay.h"
#include "actor/PlayerAnimationEventsHandler.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(CatanaWeapon);

void CatanaWeapon::Reflect(Fields& f) { f("damageInfo", damageInfo); }

bool CatanaWeapon::Fire(BulletList& bullets) {
    bullets.reset();
    if (!IsArmed()) return false;
    // The player's health, looked up afresh: the level scene's player changes with the scene.
    // With no player to strike (no level controller, or no player in it) nothing is attacked, and
    // the blade stays ready rather than latching on a swing that hit no one.
    HealthComponent* player = LevelInPlay::Current().PlayerHealth();
    if (!player) return false;
    isAttack = true;
    Damage(*player);
    return true;
}

void CatanaWeapon::Damage(IDamagedObject& damagedObject) { damagedObject.Damage(damageInfo); }

void CatanaWeapon::Initialize(PlayerAnimationEventsHandler& ownerAnimationEvents) {
    // Binding again moves the blade to the new carrier rather than listening to both.
    Unbind();
    bound_ = ownerAnimationEvents.OnAttackEndedEvent.Listen(this, &CatanaWeapon::AnimationEventsOnAttackEnded);
}

void CatanaWeapon::Unbind() { bound_.Reset(); }

// The carrier's relay may outlive the blade (a weapon destroyed on its own); it must not call
// into a freed blade.
void CatanaWeapon::OnDestroy() { Unbind(); }

} // namespace sb
