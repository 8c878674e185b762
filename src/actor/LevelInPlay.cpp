#include "actor/LevelInPlay.h"

namespace sb {

namespace {
// What a program without the game flow (or a static initialiser that runs before it) reads.
class NoLevel final : public LevelInPlay {
public:
    Transform* PlayerTransform() const override { return nullptr; }
    HealthComponent* PlayerHealth() const override { return nullptr; }
    const std::vector<Ref<IDamagedObject>>* DamagedObjects() const override { return nullptr; }
    const std::vector<Ref<IEnemy>>* Enemies() const override { return nullptr; }
    int AliveEnemiesCount() const override { return 0; }
    Event<bool>* LevelEndEvent() const override { return nullptr; }
};

// Constant-initialised, so an installation from another file's static initialiser is never
// overwritten by this file's own.
constinit const NoLevel noLevel;
} // namespace

constinit const LevelInPlay* LevelInPlay::current_ = &noLevel;

} // namespace sb
