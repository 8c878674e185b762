#pragma once
#include <any>
#include <span>
#include <string>
#include <vector>

namespace sb {

// One level as the level select shows it.
struct LevelSelectRow {
    int number = 0;     // its place in the list, counted from 1
    bool locked = true; // beyond the first level not yet won
    bool next = false;  // the level "Start" plays
    int bestMs = -1;    // best time in game milliseconds; negative: none
    int marks = 0;      // best marks; 0: never won
};

// What the level select is shown with: every level of the list in play, in order.
struct LevelSelectData {
    std::string title;
    std::vector<LevelSelectRow> rows;
};

// The parameter of "LevelSelect/Play": the chosen level's place in the list, from 0.
struct LevelSelectChoice {
    int position = -1;

    // The choice among a key's parameters, or null.
    static const LevelSelectChoice* In(std::span<const std::any> pars) {
        for (const std::any& p : pars)
            if (const auto* choice = std::any_cast<LevelSelectChoice>(&p)) return choice;
        return nullptr;
    }
};

// What the "All levels cleared" screen sums up: the list's levels and, over their records, the
// best times and marks.
struct EndingScreenData {
    int levels = 0;
    int timedLevels = 0;   // levels with a best time (an older save may lack some)
    long long totalMs = 0; // their best times added up
    int marks = 0;
    int maxMarks = 0;
};

} // namespace sb
