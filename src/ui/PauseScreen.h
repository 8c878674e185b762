#pragma once
#include "ui/ScreenBase.h"

namespace sb {

// The pause screen, shown over the game screen while the game is paused: a dimmed backdrop that
// takes every press (nothing under it hears the pointer while paused) and four buttons whose
// listeners send "Pause/Resume", "Pause/Restart", "Menu/Settings" and "Pause/MainMenu". The pause
// itself (GamePause) listens; the screen holds no logic.
class PauseScreen final : public ScreenBase {
public:
    void Reflect(Fields&) override {}
};

} // namespace sb
