#pragma once
#include "platform/Event.h"
#include "platform/Ref.h"

#include <vector>

namespace sb {

class HealthComponent;
class IDamagedObject;
class IEnemy;
class Transform;

// The level in play and its player, as enemies, blasts, the HUD and the cameras read them. The
// game flow owns levels and answers these (LevelManager installs its answers when the program
// starts); every answer is looked up afresh, since the level scene and its player change, and is
// null or zero while there is no level manager, no level or no player.
class LevelInPlay {
public:
    virtual ~LevelInPlay() = default;

    // The answers in use; before the game flow installs its own, ones that know of no level.
    static const LevelInPlay& Current() { return *current_; }
    static void Install(const LevelInPlay& answers) { current_ = &answers; }

    virtual Transform* PlayerTransform() const = 0;
    virtual HealthComponent* PlayerHealth() const = 0;
    // Every damageable object of the level as created: what a blast searches for victims.
    virtual const std::vector<Ref<IDamagedObject>>* DamagedObjects() const = 0;
    // The level's enemies, dead ones included.
    virtual const std::vector<Ref<IEnemy>>* Enemies() const = 0;
    virtual int AliveEnemiesCount() const = 0;
    // Raised when a battle ends, with whether it was won.
    virtual Event<bool>* LevelEndEvent() const = 0;

private:
    static const LevelInPlay* current_;
};

} // namespace sb
