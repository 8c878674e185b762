/*
 * Drives the aiming visuals through the static InputController events and through engine steps,
 * then reads back what the renderers and transforms ended up with. A test builds entities on the
 * fixture's engine, wires the trajectory component's fields, activates its entity and raises aim
 * start, aim change and aim end in that order. The line and arrow tests check geometry after a
 * raise, without stepping the engine first, while the scrolling test depends on stepping because
 * its result builds up over time.
 */
#include "core/CustomUpdater.h"
#include "platform/Engine.h"
#include "platform/render/LineRenderer.h"
#include "platform/render/SpriteRenderer.h"
#include "player/InputController.h"
#include "presentation/LineTrajectory.h"
#include "presentation/MoveTrajectory.h"
#include "presentation/SpriteTrajectory.h"

#include <gtest/gtest.h>

namespace sb {
namespace {

class Trajectories : public ::testing::Test {
protected:
    // Entities start inactive by default so that a test can add components and fill their
    // references before SetActive(true) lets them run.
    Entity& Make(const char* name, bool active = false) {
        Entity& e = engine.CreateEntity(name);
        e.SetActive(active);
        return e;
    }
    void Aim(float magnitude, Vec3 direction) { InputController::AimingChangedEvent.Raise(AimingData(magnitude, direction)); }

    Engine engine;
};

TEST_F(Trajectories, TheLineGrowsInPointsAndSpacingWithTheAim) {
    Entity& origin = Make("Origin", true);
    origin.GetTransform().SetPosition({1, 0, 2});
    struct Case {
        int maxPoints;
        float magnitude;
        size_t drawn;
        float firstAt, lastAt;
    };
    // Points begin one spacing away from the origin, and the spacing is 0.3 times the magnitude.
    // At magnitude 0.5 it is 0.15, so seven points end at 7 * 0.15 = 1.05. At zero the six points
    // lie on top of one another at the origin.
    const Case cases[] = {
        {10, 1.0f, 9, 0.3f, 2.7f},
        {10, 0.5f, 7, 0.15f, 1.05f},
        {10, 0.0f, 6, 0.0f, 0.0f},
        {3, 0.0f, 6, 0.0f, 0.0f}, // fewer points than the floor of 7: the count falls as the aim rises
        {3, 1.0f, 2, 0.3f, 0.6f},
    };
    for (const Case& c : cases) {
        Entity& e = Make("Line");
        auto& line = e.AddComponent<LineRenderer>();
        auto& t = e.AddComponent<LineTrajectory>();
        t.baryTransform = Ref<Transform>(origin.GetTransform());
        t.maxPointsCount = c.maxPoints;
        e.SetActive(true);
        InputController::AimingStartEvent.Raise();
        EXPECT_TRUE(line.Enabled());
        Aim(c.magnitude, {1, 0, 0});
        ASSERT_EQ(line.points.size(), c.drawn) << c.maxPoints << " at " << c.magnitude;
        EXPECT_NEAR(line.points.front().x - 1, c.firstAt, 1e-5);
        EXPECT_NEAR(line.points.back().x - 1, c.lastAt, 1e-5);
        InputController::AimingEndEvent.Raise(AimingData(c.magnitude, {1, 0, 0}));
        EXPECT_FALSE(line.Enabled());
        // The aiming events are static, so a line left over from this case would react to the next
        // case's raises too. The step after Destroy lets the removal go through first.
        engine.Destroy(e);
        engine.Step();
    }
}

TEST_F(Trajectories, TheLineOriginStaysWhereTheAimBegan) {
    Entity& origin = Make("Origin", true);
    Entity& e = Make("Line");
    auto& line = e.AddComponent<LineRenderer>();
    e.AddComponent<LineTrajectory>().baryTransform = Ref<Transform>(origin.GetTransform());
    e.SetActive(true);
    InputController::AimingStartEvent.Raise();
    // Moving the origin after the start must not shift the line: x stays 0 instead of 5, and z is
    // one spacing of 0.3.
    origin.GetTransform().SetPosition({5, 0, 5});
    Aim(1, {0, 0, 1});
    EXPECT_NEAR(line.points.front().x, 0, 1e-6);
    EXPECT_NEAR(line.points.front().z, 0.3f, 1e-6);
}

TEST_F(Trajectories, TheArrowFollowsThePlayerAndItsMaskSlidesWithTheStrength) {
    Entity& player = Make("Player", true);
    Entity& root = Make("Arrow", true);
    Entity& sprite = Make("Sprite", true);
    sprite.GetTransform().SetParent(&root.GetTransform());
    auto& renderer = sprite.AddComponent<SpriteRenderer>();
    renderer.size = {1, 4};
    Entity& mask = Make("Mask", true);
    mask.GetTransform().SetParent(&root.GetTransform());
    Entity& controller = Make("Controller");
    auto& st = controller.AddComponent<SpriteTrajectory>();
    st.rootTargetTransform = Ref<Transform>(root.GetTransform());
    st.defaultSprite = Ref<SpriteRenderer>(renderer);
    st.mask = Ref<Transform>(mask.GetTransform());
    st.playerTransform = Ref<Transform>(player.GetTransform());
    controller.SetActive(true);
    EXPECT_FALSE(root.ActiveSelf()) << "hidden from creation";

    player.GetTransform().SetPosition({3, 0, 1});
    InputController::AimingStartEvent.Raise();
    EXPECT_TRUE(root.ActiveSelf());
    EXPECT_TRUE(math::VecEquals(root.GetTransform().Position(), {3, 0, 1}));
    Aim(1, {1, 0, 0});
    // The mask's local y is the sprite's height times the magnitude: 4 * 1 here, 4 * 0.5 = 2 for
    // the next aim.
    EXPECT_NEAR(mask.GetTransform().LocalPosition().y, 4, 1e-6) << "a full aim shows the whole arrow";
    Aim(0.5f, {0, 0, 1});
    EXPECT_NEAR(mask.GetTransform().LocalPosition().y, 2, 1e-6);
    EXPECT_TRUE(math::VecEquals(root.GetTransform().Forward(), {0, 0, 1}));
    // The player moves away so that the checks below can tell a kept root position, (3, 0, 1),
    // from one that was read again.
    player.GetTransform().SetPosition({-2, 0, 0});
    Aim(0, {0, 0, 0});
    EXPECT_NEAR(mask.GetTransform().LocalPosition().y, 2, 1e-6) << "a change without strength changes nothing";
    EXPECT_TRUE(math::VecEquals(root.GetTransform().Position(), {3, 0, 1}));
    InputController::AimingEndEvent.Raise(AimingData(0, {0, 0, 0}));
    EXPECT_FALSE(root.ActiveSelf());
}

TEST_F(Trajectories, TheTextureScrollsAtTheSameSpeedWhateverTheTimeScale) {
    Entity& e = Make("Line");
    auto& line = e.AddComponent<LineRenderer>();
    e.AddComponent<MoveTrajectory>().speed = 2;
    e.SetActive(true);
    for (float scale : {1.0f, 0.5f}) {
        Time::SetTimeScale(scale);
        // The offset carries over from the first time scale to the second, so the distance is
        // measured from here and not from zero.
        const float before = line.textureOffset.x;
        // Sixty steps of 1/60 make one unscaled second, so speed 2 gives -2 at both scales. The
        // tolerance of 0.05 leaves room for one frame's scroll, 2/60 or about 0.033.
        for (int i = 0; i < 60; ++i) engine.Step(1.0 / 60);
        EXPECT_NEAR(line.textureOffset.x - before, -2, 0.05f) << "at time scale " << scale;
    }
}

} // namespace
} // namespace sb
