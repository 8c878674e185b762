#include "flow/GameManager.h"

#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "core/SceneUtills.h"
#include "flow/LevelManager.h"
#include "flow/LoadingController.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/Scene.h"
#include "platform/Time.h"
#include "platform/TypeRegistry.h"
#include "player/InputController.h"
#include "presentation/NewCameraController.h"
#include "ui/LevelSelectData.h"
#include "ui/MainMenuScreen.h"
#include "ui/ScreensManager.h"

namespace sb {

SB_REGISTER_COMPONENT(GameManager);

void GameManager::OnActivate() {
    subscriptions += InputController::AimingStartEvent.Listen(this, &GameManager::AimingStart);
    subscriptions += InputController::AimingChangedEvent.Listen(this, &GameManager::AimingChanged);
    subscriptions += InputController::AimingEndEvent.Listen(this, &GameManager::AimingEnd);
    subscriptions += EventsManager::Instance().Listen(EventKeys::StartGame, *this);
    subscriptions += EventsManager::Instance().Listen(EventKeys::LevelSelectPlay, *this);
}

void GameManager::OnStart() {
    Time::SetTargetFrameRate(60);
    if (ScreensManager* screens = ScreensManager::Instance()) screens->ShowScreen<MainMenuScreen>();
    else Log::Error("GameManager: no ScreensManager in the persistent scene; the main menu cannot be shown");
    if (LoadingController* loading = LoadingController::Instance()) loading->LoadMenu(0, nullptr);
    else Log::Error("GameManager: no LoadingController in the persistent scene; the menu scene is not loaded");
    // Scenes opened together with the persistent one (a level or the menu being worked on) would
    // otherwise play alongside the game; the menu requested above is not loaded yet.
    UnloadScene("Level");
    UnloadScene("MainMenu");
}

void GameManager::AimingChanged(AimingData data) {
    if (NewCameraController* camera = NewCameraController::Instance()) camera->SetOrthoSize(data.magnitude);
}

void GameManager::AimingEnd(AimingData) {
    if (NewCameraController* camera = NewCameraController::Instance()) camera->ReturnToDefaultOrthoSize();
}

void GameManager::UnloadScene(std::string_view name) {
    SceneManager& scenes = Engine::Current().Scenes();
    if (Scene* scene = SceneUtills::GetActiveScene(name)) {
        scenes.UnloadSceneAsync(*scene);
        return;
    }
    // The menu's button is live before the menu scene has finished loading; a start pressed in
    // that moment must not leave the menu backdrop behind under the level. A scene still loading
    // is abandoned instead.
    for (size_t i = 0; i < scenes.SceneCount(); ++i) {
        Scene& scene = scenes.GetSceneAt(i);
        if (!scene.IsLoaded() && scene.Name().find(name) != std::string::npos) {
            scenes.UnloadSceneAsync(scene);
            return;
        }
    }
}

void GameManager::OnEvent(std::string_view eventKey, std::span<const std::any> pars) {
    if (eventKey == EventKeys::StartGame) UnloadScene("MainMenu");
    // A level chosen on the level select starts play as "Start" does, when the level may be played.
    if (eventKey == EventKeys::LevelSelectPlay) {
        const LevelSelectChoice* choice = LevelSelectChoice::In(pars);
        const LevelManager* levels = LevelManager::Instance();
        if (choice && levels && levels->IsPlayable(choice->position)) UnloadScene("MainMenu");
    }
}

} // namespace sb
