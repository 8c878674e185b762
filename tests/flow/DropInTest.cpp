// The dropped-in player starts the battle standing on the floor, wherever over a floor the level
// puts its spawn point: played from the menu on the game's own assets, with a level of the tests'
// own (a walled 24 x 24 arena with a raised plinth) as the only level.
#include "GameFlowFixture.h"

namespace sb::flowtest {
namespace {

struct Spawn {
    Vec3 at;
    float floor; // the top of what lies under it
};

std::ostream& operator<<(std::ostream& o, const Spawn& s) {
    return o << "spawn (" << s.at.x << ", " << s.at.y << ", " << s.at.z << ")";
}

class DropIn : public GameFlow, public ::testing::WithParamInterface<Spawn> {
protected:
    DropIn() { OnlyLevel("checked", "Arena").GetTransform().Find("PlayerSpawn")->SetPosition(GetParam().at); }
};

TEST_P(DropIn, TheBattleStartsWithThePlayerOnTheFloor) {
    const Spawn spawn = GetParam();
    ASSERT_TRUE(Until([&] { return ShownName() == "MainMenuScreen" && SceneLoaded("MainMenu"); }, 60));
    Click("Start");
    ASSERT_TRUE(Until([&] { return log.Count(EventKeys::GameLevelStarted) > 0; }, 600)) << "the battle never started";
    const Vec3 landed = ThePlayer().GetTransform().Position();
    EXPECT_NEAR(landed.y, spawn.floor, 1e-3f) << "standing on the floor when the battle starts";
    EXPECT_NEAR(landed.x, spawn.at.x, 1e-3f);
    EXPECT_NEAR(landed.z, spawn.at.z, 1e-3f);
    Frames(120);
    EXPECT_NEAR(ThePlayer().GetTransform().Position().y, spawn.floor, 1e-3f) << "and held there";
}

INSTANTIATE_TEST_SUITE_P(SpawnPoints, DropIn,
                         ::testing::Values(Spawn{{0, 1, 0}, 0}, Spawn{{0.5f, 1, 0.5f}, 0}, Spawn{{8, 1, 8}, 0},
                                           Spawn{{0, 1, -10.5f}, 0}, Spawn{{0, 1, -3}, 0}, Spawn{{3, 1, 0}, 0},
                                           Spawn{{-10, 0.3f, 10}, 0},   // barely above the floor
                                           Spawn{{4, 6, -4}, 0},        // a long fall
                                           Spawn{{-7, 2.5f, 7}, 1},     // over the plinth
                                           Spawn{{-5.5f, 3, 8.5f}, 1})); // near the plinth's corner

} // namespace
} // namespace sb::flowtest
