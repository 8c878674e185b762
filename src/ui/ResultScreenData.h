#pragma once

namespace sb {

// What the result screen is shown with at the end of a battle, passed by value inside the
// std::any of ScreensManager::ShowScreen. Beyond the outcome it carries what the screen sums up;
// a record made with the outcome only (LevelNumber 0, Seconds negative) shows just the header.
struct ResultScreenData {
    bool IsWin = false;       // true after a won level, false after a lost one
    int LevelNumber = 0;      // the level played, counted from 1; 0: unknown
    float Seconds = -1;       // the battle's game time, from its start to the exit or the fall
    int EnemiesCut = 0;       // enemies of the level that died
    int EnemiesTotal = 0;     // enemies the level held

    // After a win: the marks earned (0: none shown), one each for the win, for beating the par
    // time and for every dash cutting an enemy.
    int Marks = 0;
    bool UnderPar = false;
    bool EveryDashCut = false;
    float ParSeconds = -1;    // the level's par; negative: none to show
    bool NewBest = false;     // this win beat the level's earlier best time or marks
    float BestSeconds = -1;   // the level's best time after this battle; negative: none yet
};

} // namespace sb
