#pragma once
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Ref.h"

#include <cstdint>
#include <vector>

namespace sb {

class ILevel;
class Level;
class LevelDatas;
class Player;
class Transform;
class IDamagedObject;

// Lives in the level scene: announces itself, instantiates the level the completed-levels count
// picks from the list, and passes on its end (all enemies dead → exit opens; exit entered → won).
class LevelController final : public Component {
public:
    static inline Event<LevelController*> OnLevelCreated;
    Event<> OnWinTheGame;

    Ref<sb::Player> player;
    Ref<LevelDatas> levels;
    Ref<Transform> spawnLevelRoot;

    void Reflect(Fields& f) override;

    sb::Player* Player() const { return player.Get(); }
    ILevel* CurrentLevel() const;
    // Returns false (and creates nothing) when the index picks no level: an empty list or a
    // negative count.
    bool CreateLevel(int levelIndex);
    int AliveEnemiesCount() const;
    // Every damageable object of the level as created: what a blast searches for victims.
    const std::vector<Ref<IDamagedObject>>& DamagedObjects() const { return damagedObjects; }
    void Dispose();

protected:
    void OnCreate() override;
    void OnDeactivate() override;

private:
    Ref<Level> currentLevel;
    std::vector<Ref<IDamagedObject>> damagedObjects;
    // The current level's two reports, each heard once; both end on deactivation.
    Subscription allDead_;
    Subscription win_;
};

} // namespace sb
