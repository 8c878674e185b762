#include "flow/GameFlowFixture.h"

#include "app/bot/AutoPlayer.h"
#include "core/AllocationCounting.h"

#include <sstream>

namespace sb::flowtest {

namespace {

// The bot plays the first levels of the list from a fresh run, through the pointer: gunners,
// walls, a chain of bombs, moving hazards, grenadiers' blasts. From the frame after a battle
// starts to the one before it ends (deaths, blasts, effects, delayed switch-offs, eased time
// changes, the exit opening) nothing may take memory from the heap, operator new or Bullet's own,
// from the very first battle of the run: what a battle spawns is made with its level.
TEST_F(GameFlow, TheBotsBattlesTakeNothingFromTheHeapFromTheFirstBattleOn) {
    constexpr int Levels = 5;
    AutoPlayer bot(engine);
    log.keys.reserve(1000); // the fixture's own record of the bus must not count
    bool ended = false;
    Subscription end;
    bool inBattle = false;
    int battles = 0;
    long battleFrames = 0;
    std::ostringstream where;
    for (int f = 0; f < Levels * 1800 && LevelManager::CompletedLevelsCount() < Levels; ++f) {
        if (!end.Active())
            if (LevelManager* manager = LevelManager::Instance())
                end = manager->OnLevelEnd.Listen([&ended](bool) { ended = true; });
        const int startedBefore = log.Count(EventKeys::GameLevelStarted);
        ended = false;
        bot.Step();
        const uint64_t before = test::AllocationCount() + PhysicsWorld::BulletAllocationCount();
        engine.Step(1.0 / 60);
        const uint64_t taken = test::AllocationCount() + PhysicsWorld::BulletAllocationCount() - before;
        if (inBattle && !ended) {
            ++battleFrames;
            if (taken) where << "level " << LevelManager::CompletedLevelsCount() + 1 << " frame " << f << ": " << taken << "\n";
        }
        if (ended) inBattle = false;
        if (log.Count(EventKeys::GameLevelStarted) != startedBefore) {
            inBattle = true;
            ++battles;
        }
    }
    EXPECT_EQ(LevelManager::CompletedLevelsCount(), Levels) << "the bot wins them";
    EXPECT_GE(battles, Levels);
    EXPECT_GT(battleFrames, 1000) << "the battles were played";
    EXPECT_EQ(where.str(), "") << "battle frames that allocated";
}

} // namespace

} // namespace sb::flowtest
