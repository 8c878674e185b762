#pragma once

namespace sb {

// What the result screen is shown with at the end of a battle, passed by value inside the
// std::any of ScreensManager::ShowScreen.
struct ResultScreenData {
    bool IsWin = false; // true after a won level, false after a lost one
};

} // namespace sb
