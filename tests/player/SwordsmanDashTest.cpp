// A full-strength dash released at once straight at a swordsman walking in, from a table of
// distances: played from the menu on the game's own assets, with a level of the tests' own (open
// ground, the player at one end, a swordsman ahead) as the only level, through the pointer.
//
// The rays strike a body only within the dash's predicted end (`EndPosition`: the current speed
// falling linearly to zero over the time left before braking). At full speed that point is
// 14 m/s x (time left) / 2 ahead, under the 1.3 m strike reach from 0.19 s before braking on,
// and never more than 0.7 m while braking. A swordsman met early in the dash is struck; one met
// late (released from 8 m on, it is at arm's length about 0.45 s into the dash, with the end
// predicted 0.6 m ahead) is passed by the rays, and its own 1.2 m reach kills the player.
#include "../flow/GameFlowFixture.h"

#include "player/PlayerMovementController.h"

namespace sb::flowtest {
namespace {

struct Duel {
    float distance; // from the player to the swordsman when the dash is released
    bool strikes;   // the dash kills it; otherwise the swordsman kills the player
};

std::ostream& operator<<(std::ostream& o, const Duel& d) { return o << "swordsman at " << d.distance << " m"; }

constexpr Vec3 Spawn{0, 1, -12};

class SwordsmanDash : public GameFlow, public ::testing::WithParamInterface<Duel> {
protected:
    // Facing away until the battle is on, so it stands where it is put.
    SwordsmanDash() {
        Transform& swordsman = *OnlyLevel("duel", "Duel").GetTransform().Find("Swordsman");
        swordsman.SetPosition({Spawn.x, 0, Spawn.z + GetParam().distance});
    }
};

TEST_P(SwordsmanDash, AStraightDashAtAnApproachingSwordsman) {
    const Duel duel = GetParam();
    StartFromMenu();
    IEnemy* swordsman = CurrentLevel()->Enemies().at(0).Get();
    ASSERT_NE(swordsman, nullptr);
    swordsman->Transform().SetForward({0, 0, -1}); // it turns round and walks in
    Frames(1);
    // The pull points away from the swordsman, a full one (a third of the screen's height).
    const Vec2 start(Screen::Width() * 0.5f, Screen::Height() * 0.5f);
    Pointer::Press(start);
    Frames(1);
    Pointer::Move(start - Vec2(0, 1) * 320.0f);
    Frames(2);
    Pointer::Release();
    const bool over = Until([&] { return !swordsman->IsAlive() || !ThePlayer().GetHealthComponent()->IsAlive(); }, 600);
    ASSERT_TRUE(over) << "neither fell";
    EXPECT_EQ(!swordsman->IsAlive(), duel.strikes) << "the dash strikes the swordsman";
    EXPECT_EQ(ThePlayer().GetHealthComponent()->IsAlive(), duel.strikes) << "the player lives";
}

INSTANTIATE_TEST_SUITE_P(Distances, SwordsmanDash,
                         ::testing::Values(Duel{3, true}, Duel{4, true}, Duel{5, true}, Duel{6, true}, Duel{7, true},
                                           Duel{8, false}, Duel{9, false}, Duel{10, false}));

} // namespace
} // namespace sb::flowtest
