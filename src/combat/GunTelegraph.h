#pragma once
#include "effects/EffectSpawnInfo.h"
#include "effects/SpawnedEffect.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace sb {

class Enemy;
class GunBase;

// Lets a player read who is about to shoot: a warning glow at the muzzle for the last
// `warningTime` game seconds of the gun's pause, while its enemy has the player in its attack
// cone (the enemy's own sight), and a muzzle flash at each volley. It only reads the gun's pause
// and the enemy's sight, so the volley comes when it would without it: the warning starts
// `warningTime` before it (a new gun, ready at once, warns for the frame before its first
// volley), and it goes off the moment a volley will not follow (the player out of the cone or
// range, the enemy dead, the level over) or the volley leaves.
class GunTelegraph final : public Component {
public:
    std::string_view TypeName() const override { return "GunTelegraph"; }
    void Reflect(Fields& f) override;

    Ref<GunBase> gun; // none: the gun on this entity
    float warningTime = 0.45f; // game seconds before the volley
    EffectSpawnInfo warning;     // a looping system, switched off when the warning ends
    EffectSpawnInfo muzzleFlash; // played at each volley

    bool Warning() const { return warned_ != nullptr; }
    // Whether the warning is due now, from the gun's pause and the enemy's sight.
    bool WarningDue() const;

protected:
    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;
    void OnLateUpdate() override;

private:
    Enemy* Carrier() const;
    void EndWarning();

    SpawnedEffectHandle warned_;
    float lastCooldown_ = 0;
    bool seenCooldown_ = false;
};

} // namespace sb
