#pragma once
#include <filesystem>
#include <iosfwd>

namespace sb {

// The level author's playtester (--validate DIR --play, or --playtest DIR): the pack is validated first (as --validate
// does; a level with problems is not played and counts as never won), then the built-in bot plays
// each level on its own, once per seed 0..attempts-1, each attempt on an engine of its own from
// the menu, on the headless clock, with a save folder of its own that is removed afterwards. One
// line per attempt: won and in how long, lost and to what (the nearest danger when the player
// fell: an enemy's name and kind, swordsman, gunner or grenadier, a hazard, a bomb), or not over
// in time; then a verdict per level and a summary. Returns 1 when some level was never won.
struct PlaytestSettings {
    int attempts = 5; // seeds 0..attempts-1
    long long framesPerAttempt = 45 * 60; // from the battle's start, on the 1/60 s clock
};
int PlaytestLevelPack(const std::filesystem::path& folder, std::ostream& report, const PlaytestSettings& settings = {});

} // namespace sb
