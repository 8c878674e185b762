#pragma once

namespace sb {

// What the result screen is shown with at the end of a battle, passed by value inside the
// std::any of ScreensManager::ShowScreen. Beyond the outcome it carries what the screen sums up;
// a record made with the outcome only (LevelNumber 0, Seconds negative) shows just the header.
struct ResultScreenData {
    bool IsWin = false;       // true after a won level, false after a lost one
    int LevelNumber = 0;      // the level played, counted from 1 (the completed count + 1); 0: unknown
    float Seconds = -1;       // real seconds from the level's creation to the end of its battle
    int EnemiesCut = 0;       // enemies of the level that died
    int EnemiesTotal = 0;     // enemies the level held
};

} // namespace sb
