#include "flow/GamePause.h"

#include "core/EventKeys.h"
#include "core/EventsManager.h"
#include "flow/LevelManager.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/TypeRegistry.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Pointer.h"
#include "ui/PauseScreen.h"
#include "ui/ScreensManager.h"

namespace sb {

SB_REGISTER_COMPONENT(GamePause);

void GamePause::OnActivate() {
    EventsManager& bus = EventsManager::Instance();
    for (const char* key : {EventKeys::PauseOpen, EventKeys::PauseResume, EventKeys::PauseRestart, EventKeys::PauseMainMenu})
        subscriptions += bus.Listen(key, *this);
}

// A pause that went away with its component must not leave the world frozen.
void GamePause::OnDeactivate() {
    openPending_ = false;
    if (paused_) Close();
}

bool GamePause::CanPause() {
    const LevelManager* levels = LevelManager::Instance();
    return levels && levels->InPlay();
}

void GamePause::OnUpdate() {
    if (openPending_) {
        if (!CanPause()) openPending_ = false; // the battle ended meanwhile
        else if (Pointer::IsPressed()) Pointer::Cancel(); // pressed again before the cancel came
        else Open();
    }
    if (Keyboard::FocusLostThisFrame() && !paused_ && CanPause()) EventsManager::Instance().Send(EventKeys::PauseOpen);
    if (Keyboard::PressedThisFrame(Key::Escape) || Keyboard::PressedThisFrame(Key::Back) ||
        Keyboard::PressedThisFrame(Key::P)) {
        if (!paused_) {
            if (CanPause() && !openPending_) EventsManager::Instance().Send(EventKeys::PauseOpen);
        } else if (ScreensManager* screens = ScreensManager::Instance(); screens && screens->Shown<PauseScreen>()) {
            // Only from the pause screen itself: with the settings in front the key is theirs.
            EventsManager::Instance().Send(EventKeys::PauseResume);
        }
    }
    if (paused_) FollowScreens();
}

void GamePause::OnEvent(std::string_view eventKey, std::span<const std::any>) {
    if (eventKey == EventKeys::PauseOpen) {
        RequestOpen();
        return;
    }
    if (!paused_) return;
    if (eventKey == EventKeys::PauseResume) {
        Close();
    } else if (eventKey == EventKeys::PauseRestart) {
        Close();
        EventsManager::Instance().Send(EventKeys::RestartGame);
    } else if (eventKey == EventKeys::PauseMainMenu) {
        Close();
        if (LevelManager* levels = LevelManager::Instance()) levels->QuitToMenu();
    }
}

void GamePause::RequestOpen() {
    if (paused_ || openPending_ || !CanPause()) return;
    if (Pointer::IsPressed()) {
        // The drag ends first, as a cancel (no dash), in a frame of the world's; the pause
        // follows once it has been applied.
        Pointer::Cancel();
        openPending_ = true;
        return;
    }
    Open();
}

void GamePause::Open() {
    openPending_ = false;
    ScreensManager* screens = ScreensManager::Instance();
    if (!screens) return;
    pausedOn_ = Ref<ScreenBase>(screens->CurrentScreen());
    followScreen_ = pausedOn_.Get() != nullptr;
    screens->ShowOver<PauseScreen>();
    // Without a pause screen (the manager named it in the log) there would be nothing to resume
    // from but a key: the game plays on.
    if (!screens->Shown<PauseScreen>()) return;
    paused_ = true;
    Engine::Current().Pause();
}

void GamePause::Close() {
    paused_ = false;
    pausedOn_ = {};
    if (ScreensManager* screens = ScreensManager::Instance()) screens->HideScreen<PauseScreen>();
    Engine::Current().Resume();
}

void GamePause::FollowScreens() {
    ScreensManager* screens = ScreensManager::Instance();
    if (!screens) return;
    const ScreenBase* current = screens->CurrentScreen();
    // Paused over no screen at all, there is none to wait for.
    const bool ours = !followScreen_ ||
                      (current && current == pausedOn_.Get() && current->GetEntity().ActiveInHierarchy());
    const bool shown = screens->Shown<PauseScreen>() != nullptr;
    if (ours && !shown) screens->ShowOver<PauseScreen>();
    else if (!ours && shown) screens->HideScreen<PauseScreen>();
}

} // namespace sb
