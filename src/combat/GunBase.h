#pragma once
#include "combat/WeaponBase.h"
#include "core/IBattlePrewarm.h"
#include "platform/Ref.h"

#include <vector>

namespace sb {

class BulletBase;
class Transform;

// A gun: one bullet per muzzle and volley, then a pause in game time. Bullets come from the
// bullet pool, so a gun that keeps firing reuses the bullets its earlier volleys lost.
class GunBase : public WeaponBase, public IBattlePrewarm {
public:
    Ref<BulletBase> bulletTemplate;
    // Seconds of game time after each volley; slow motion stretches the pause in real time.
    float cooldownTime = 0;
    std::vector<Ref<Transform>> spawnBulletPositions;
    // What is drawn of the gun (its meshes and the glows at its barrel), held in the holder's
    // hand so it follows the arm and falls and darkens with the body. The gun itself, its
    // muzzles and so where its bullets leave and which way, stay at the mount: the shots do not
    // swing with the arm. May be empty: the whole gun is drawn at the mount.
    Ref<Transform> heldModel;

    void Reflect(Fields& f) override;

    bool Fire(BulletList& bullets) override;
    void Initialize(PlayerAnimationEventsHandler&) override {}
    void Damage(IDamagedObject&) override {}
    Transform* HeldModel() const override { return heldModel.Get(); }

    // Time left before the next volley; ready when at or below zero. Starts below zero so a new
    // gun fires at once.
    float CurrentCooldown() const { return currentCooldown; }
    bool IsReady() const { return IsReady(currentCooldown); }

    // The pause's rule, for the gun and for anyone foreseeing it: a pause of `cooldown` a frame
    // of `frameTime` later (not clamped: it ends a little below zero, which still reads as
    // ready), and whether a gun with that pause fires when asked. An enemy asks in its update,
    // before the pause of the gun it mounted runs down in that frame, so the volley leaves in the
    // frame after the one that leaves the gun ready.
    static float CooledDown(float cooldown, float frameTime) { return cooldown > 0 ? cooldown - frameTime : cooldown; }
    static bool IsReady(float cooldown) { return cooldown <= 0; }

    // The most bullets of this gun in flight at once in a level of that reach: a volley per pause
    // for as long as a bullet can fly straight through the level, and one more. A gun whose
    // bullets never cross the level (no speed) or that has no pause counts MaxVolleysInFlight.
    size_t BulletsInFlight(float reach) const;
    static constexpr size_t MaxVolleysInFlight = 32;
    // Fills the bullet pool with BulletsInFlight(reach) bullets in the gun's scene.
    void PrewarmForBattle(float reach) override;

protected:
    void OnUpdate() override;

private:
    float currentCooldown = -1;
};

} // namespace sb
