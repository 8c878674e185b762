#pragma once
#include <optional>
#include <vector>

namespace sb {

class IBullet;
class IDamagedObject;
class PlayerAnimationEventsHandler;

// What a weapon hands back from an attack: the bullets it spawned, or nothing for a blade. The
// caller keeps one of these and passes it every time, so a gun refills the same storage instead
// of allocating a list per volley.
using BulletList = std::optional<std::vector<IBullet*>>;

// A weapon mounted by an enemy.
class IWeapon {
public:
    virtual ~IWeapon() = default;

    // True when the weapon attacked; `bullets` receives what it spawned (or is emptied to nothing).
    virtual bool Fire(BulletList& bullets) = 0;
    // Binds the weapon to its carrier, through the carrier's attack-animation relay: the one part
    // of the carrier a weapon listens to.
    virtual void Initialize(PlayerAnimationEventsHandler& ownerAnimationEvents) = 0;
    // Hurts the given object with this weapon.
    virtual void Damage(IDamagedObject& damagedObject) = 0;
};

} // namespace sb
