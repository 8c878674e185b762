#pragma once
#include "core/SingletonComponent.h"
#include "platform/Event.h"
#include "platform/Ref.h"

#include <cstdint>

namespace sb {

class LevelController;

// Runs the levels of the game. So far it knows the level scene's controller (every controller
// announces itself on creation) and carries the end-of-battle notification that time control and
// the off-screen markers follow; the flow around it comes with the game loop.
class LevelManager final : public SingletonComponent<LevelManager> {
public:
    float showWinScreenDelay = 1;
    float showLoseScreenDelay = 1;

    // Raised when a battle ends, with whether it was won.
    Event<bool> OnLevelEnd;

    // The level scene's controller, not owned; null before the first level scene is loaded.
    Ref<LevelController> currentLevelController;
    LevelController* CurrentLevelController() const;

    void Reflect(Fields& f) override;

protected:
    void OnActivate() override;
    void OnDeactivate() override;

private:
    uint64_t levelCreatedToken_ = 0;
};

} // namespace sb
