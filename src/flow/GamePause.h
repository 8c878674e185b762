#pragma once
#include "core/IEventHandler.h"
#include "platform/Component.h"
#include "platform/Ref.h"

namespace sb {

class ScreenBase;

// The pause of a level in play. "Pause/Open" (the game screen's pause button) opens it, and so do
// Escape, P and the phone's back action, and a lost focus (the window or page left, minimised,
// hidden, the app sent to the background): the pause screen comes over the game screen and the
// engine holds the world still (Engine::Pause), so no game time, physics, routine, timer, tween,
// enemy or input of the game's moves until it ends. It never ends by itself: "Pause/Resume" (its
// button, or Escape, P, back again) resumes where the world stopped; "Pause/Restart" resumes and
// sends "Menu/RestartGame"; "Pause/MainMenu" resumes and leaves the level for the main menu
// (LevelManager::QuitToMenu). "Menu/Settings" is the settings screen's: while another screen
// stands in front of the one the game was paused on, the pause screen steps aside, and it comes
// back when that screen is shown again.
//
// A drag in progress is cancelled first (no dash), and the world is paused once the cancel has
// been applied, so the game hears the end of the drag before it stops. Keys and the focus are
// read in OnUpdate, which runs in paused frames too.
class GamePause final : public Component, public IEventHandler {
public:
    void Reflect(Fields&) override {}
    void OnEvent(std::string_view eventKey, std::span<const std::any> pars) override;
    bool UpdatesWhilePaused() const override { return true; }

    bool IsPaused() const { return paused_; }
    // A pause was asked for and waits for the drag in progress to end.
    bool IsOpening() const { return openPending_; }

protected:
    void OnActivate() override;
    void OnDeactivate() override;
    void OnUpdate() override;

private:
    static bool CanPause();
    void RequestOpen();
    void Open();
    void Close();
    void FollowScreens();

    bool paused_ = false;
    bool openPending_ = false;
    Ref<ScreenBase> pausedOn_; // the screen shown when the game was paused
    bool followScreen_ = false;
};

} // namespace sb
