#include "flow/LevelManager.h"

#include "flow/LevelController.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

void LevelManager::Reflect(Fields& f) {
    f("showWinScreenDelay", showWinScreenDelay);
    f("showLoseScreenDelay", showLoseScreenDelay);
    f.Require(showWinScreenDelay >= 0, "showWinScreenDelay", "must not be negative");
    f.Require(showLoseScreenDelay >= 0, "showLoseScreenDelay", "must not be negative");
}

LevelController* LevelManager::CurrentLevelController() const { return currentLevelController.Get(); }

void LevelManager::OnActivate() {
    levelCreatedToken_ = LevelController::OnLevelCreated.Subscribe(
        [this](LevelController* controller) { currentLevelController = Ref<LevelController>(controller); });
}

void LevelManager::OnDeactivate() { LevelController::OnLevelCreated.Unsubscribe(levelCreatedToken_); }

SB_REGISTER_COMPONENT(LevelManager);

} // namespace sb
