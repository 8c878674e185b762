/*
 * Drives the game's cameras through an engine stepped in frames of 1/60 s and compares positions,
 * view sizes and angles with values worked out in the tests. The follow rig gets most of the
 * cases: where it is placed, how its distance settles, how the aim widens the view, which rig the
 * static instance names and which authored data is refused. Its rigs are built switched off, tuned
 * and only then switched on, so that they start with the case's values. Time and tween scales are
 * set through static calls, so a test that changes them sets them back to 1 before its next rig.
 * The simple camera and the practice arena's camera, moved by pointer input, come last.
 */
#include "platform/Assets.h"
#include "platform/LoadError.h"
#include "platform/Engine.h"
#include "platform/Time.h"
#include "platform/render/Camera.h"
#include "platform/tween/Tween.h"
#include "player/ArenaFixture.h"
#include "player/Player.h"
#include "presentation/CameraController.h"
#include "presentation/NewCameraController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>

namespace sb {
namespace {

// The tolerance holds for each axis on its own, not for the length of the difference; `what` names
// the table row in a failure.
void ExpectVec(Vec3 actual, Vec3 expected, float tolerance, const char* what) {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

class FollowCamera : public ::testing::Test {
protected:
    void Frames(int n) {
        for (int i = 0; i < n; ++i) engine.Step(1.0 / 60);
    }
    // A rig (left inactive for the caller to tune) whose camera shows 9 units by default and 13 at
    // full aim; with a target unless told otherwise.
    NewCameraController& MakeRig(bool withTarget = true) {
        // Switched off before the components go on: the rig keeps its start-up work until the
        // caller has set its fields and calls SetActive(true).
        Entity& rig = engine.CreateEntity("CameraRig");
        rig.SetActive(false);
        camera = &rig.AddComponent<Camera>();
        camera->orthographic = true;
        camera->orthographicSize = 9;
        auto& c = rig.AddComponent<NewCameraController>();
        c.cam = camera;
        c.maxOrthoSize = 13;
        // A range this wide keeps the distance clamp out of play unless a test narrows it.
        c.minDistance = 0;
        c.maxDistance = 100;
        if (withTarget) {
            target = &engine.CreateEntity("Target");
            c.Target = target->GetTransform();
        }
        return c;
    }

    Engine engine;
    Camera* camera = nullptr;
    // Set by MakeRig only when a target is asked for and otherwise left as it was, so a test that
    // mixes both kinds must null it after destroying the entity.
    Entity* target = nullptr;
};

TEST_F(FollowCamera, IsPlacedBeforeItsFirstFrameTwiceAsFarAway) {
    struct Case {
        const char* what;
        bool withTarget;
        Vec3 targetAt;
        float distance, angle;
        Vec3 expected;
    };
    // Row one doubles 10 to 20: 20 sin 30 = 10 up and 20 cos 30 = 17.32 back. Row two doubles 5 to
    // 10, straight up at 90 degrees: -15 + 10 = -5, whose absolute value 5 is the expected height.
    const Case cases[] = {
        {"behind and above at 30 degrees", true, {0, 0, 0}, 10, 30, {0, 10, -17.320508f}},
        {"the height is the absolute sum", true, {3, -15, 4}, 5, 90, {3, 5, 4}},
        {"without a target it stays where authored", false, {}, 10, 30, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        NewCameraController& rig = MakeRig(c.withTarget);
        rig.Distance = c.distance;
        rig.Angle = c.angle;
        rig.FollowSpeed = 0; // only the placement moves it
        if (target) target->GetTransform().SetPosition(c.targetAt);
        Transform& t = rig.GetTransform();
        t.SetPosition({1, 2, 3});
        // All three angles are non-zero so that the check below can tell the kept pitch of 40 from
        // the dropped yaw and roll.
        t.SetEulerAngles({40, 30, 20});
        rig.GetEntity().SetActive(true);
        Frames(1);
        ExpectVec(t.Position(), c.expected, 1e-4f, c.what);
        if (c.withTarget) {
            EXPECT_FLOAT_EQ(rig.StartDistance, 2 * c.distance) << c.what;
            EXPECT_LT(math::Angle(t.Rotation(), math::Euler(40, 0, 0)), 0.01f) << c.what << ": pitch kept, no yaw or roll";
        }
        EXPECT_FLOAT_EQ(rig.DefaultOrthoSize(), 9) << c.what;
        engine.Destroy(rig.GetEntity());
        if (target) engine.Destroy(*target);
        // The last row asks for no target, and a pointer left over from the row before would lead
        // to a destroyed entity.
        target = nullptr;
        Frames(1);
    }
}

TEST_F(FollowCamera, TheDistanceSettlesOnTheClampedWantedDistance) {
    struct Case {
        const char* what;
        float distance, minDistance, maxDistance;
        bool smart;
        float firstFrame, settled;
    };
    // The first frame shows twice the wanted distance, clamped to the range; the settled value is
    // the wanted distance itself, clamped the same way. For 10 with a minimum of 12 that is 20 and
    // then 12; for 30 with a maximum of 40 it is 40 (not 60) and then 30.
    const Case cases[] = {
        {"free", 10, 0, 100, false, 20, 10},
        {"held at the minimum", 10, 12, 100, false, 20, 12},
        {"twice the distance is clamped at once", 30, 0, 40, false, 40, 30},
        {"smart mode knows no enemies: the minimum", 10, 12, 100, true, 20, 12},
    };
    for (const Case& c : cases) {
        NewCameraController& rig = MakeRig();
        rig.Distance = c.distance;
        rig.minDistance = c.minDistance;
        rig.maxDistance = c.maxDistance;
        rig.useSmartCamera = rig.startSmart = c.smart;
        rig.kofHorizontal = rig.kofVertical = 2;
        rig.Angle = 30;
        rig.FollowSpeed = 3;
        rig.GetEntity().SetActive(true);
        Frames(1);
        EXPECT_FLOAT_EQ(rig.StartDistance, c.firstFrame) << c.what;
        // The placement uses the doubled distance without the clamp, while the goal uses the
        // clamped one. In the third row the rig starts at -60 cos 30 = -51.96, its goal is -40 cos
        // 30 = -34.64, and one frame at speed 3 covers 3/60 of the gap, to about -51.10.
        const float placedZ = -2 * c.distance * std::cos(30 * math::kDegToRad);
        const float goalZ = -c.firstFrame * std::cos(30 * math::kDegToRad);
        // The goal may jump with the clamp; the rig only moves a step towards it.
        EXPECT_NEAR(rig.GetTransform().Position().z, placedZ + (goalZ - placedZ) * 3.0f / 60, 1e-3f) << c.what;
        Frames(145 * 60); // the approach factor has reached 1
        EXPECT_FLOAT_EQ(rig.StartDistance, c.settled) << c.what;
        // With no enemies to frame, smart mode writes 0 into Distance, and the clamp lifts that to
        // the minimum of 12.
        if (c.smart) {
            EXPECT_FLOAT_EQ(rig.Distance, 0) << c.what;
        }
        ExpectVec(rig.GetTransform().Position(),
                  {0, c.settled * std::sin(30 * math::kDegToRad), -c.settled * std::cos(30 * math::kDegToRad)}, 1e-3f, c.what);
        engine.Destroy(rig.GetEntity());
        engine.Destroy(*target);
        Frames(1);
    }
}

TEST_F(FollowCamera, FollowsInRealTimeWhateverTheTimeScale) {
    for (float scale : {1.0f, 0.05f}) {
        NewCameraController& rig = MakeRig();
        rig.Distance = 10;
        rig.Angle = 30;
        rig.FollowSpeed = 2;
        rig.GetEntity().SetActive(true);
        Time::SetTimeScale(scale);
        Frames(1);
        target->GetTransform().SetPosition({5, 0, 0});
        Frames(30);
        // Each frame closes 2/60 of the remaining gap, so after 30 frames (29/30)^30 = 0.36 of it
        // is left and x is about 3.19. Following in scaled time would reach only about 0.24 at a
        // scale of 0.05.
        EXPECT_NEAR(rig.GetTransform().Position().x, 5 * (1 - std::pow(1 - 2.0f / 60, 30.0f)), 1e-4f) << "at " << scale;
        Time::SetTimeScale(1);
        engine.Destroy(rig.GetEntity());
        engine.Destroy(*target);
        Frames(1);
    }
}

TEST_F(FollowCamera, TheViewWidensWithTheAimStrength) {
    NewCameraController& rig = MakeRig(false); // the size works without a target
    rig.GetEntity().SetActive(true);
    Frames(1);
    // The size runs from 9 to 13 with the magnitude held to 0..1: 0.5 gives 9 + 0.5 * 4 = 11,
    // while 1.5 and -0.5 stop at the ends.
    for (auto [magnitude, size] : {std::pair{0.0f, 9.0f}, {0.5f, 11.0f}, {1.0f, 13.0f}, {1.5f, 13.0f}, {-0.5f, 9.0f}}) {
        rig.SetOrthoSize(magnitude);
        EXPECT_FLOAT_EQ(camera->orthographicSize, size) << "at " << magnitude;
    }
}

TEST_F(FollowCamera, TheReturnTakesItsDurationAtTheTimeScaleOfTheRelease) {
    struct Case {
        const char* what;
        float scaleAtRelease, tweenScale;
        int framesStillReturning, framesDone;
    };
    // 0.3 s is 18 frames, so the checks sit one frame to either side of the end. In the second row
    // the tenfold tween speed alone would still leave 0.03 s, nearly two frames; ending within one
    // also needs the time scale of 0.1 at the release to shorten the return.
    const Case cases[] = {
        {"at normal speed: 0.3 s", 1, 1, 17, 19},
        {"released while frozen after an eased freeze: within the next frame", 0.1f, 10, 0, 1},
    };
    for (const Case& c : cases) {
        NewCameraController& rig = MakeRig(false);
        rig.GetEntity().SetActive(true);
        Frames(1);
        rig.SetOrthoSize(1);
        Time::SetTimeScale(c.scaleAtRelease);
        Tween::SetTimeScale(c.tweenScale);
        rig.ReturnToDefaultOrthoSize();
        Time::SetTimeScale(1); // time control's immediate return after the release
        Frames(c.framesStillReturning);
        if (c.framesStillReturning > 0) {
            EXPECT_GT(camera->orthographicSize, 9) << c.what;
        }
        Frames(c.framesDone - c.framesStillReturning);
        EXPECT_FLOAT_EQ(camera->orthographicSize, 9) << c.what;
        EXPECT_FALSE(rig.ReturnTween().IsActive()) << c.what;
        Tween::SetTimeScale(1);
        engine.Destroy(rig.GetEntity());
        Frames(1);
    }
}

TEST_F(FollowCamera, TheReturnEasesLinearlyByDefault) {
    NewCameraController& rig = MakeRig(false);
    rig.GetEntity().SetActive(true);
    Frames(1);
    rig.SetOrthoSize(1);
    rig.ReturnToDefaultOrthoSize();
    Frames(9); // half of 0.3 s
    // Halfway from 13 to 9 is 11; a curve that only eases in or only eases out would be off it by
    // now.
    EXPECT_NEAR(camera->orthographicSize, 11, 1e-3f);
}

TEST_F(FollowCamera, AimingAgainDuringTheReturnStopsItAndJumps) {
    struct Case {
        const char* what;
        int returns;
    };
    // Two releases in a row must not leave an older return running behind the newer one.
    for (const Case& c : {Case{"one return", 1}, Case{"two returns", 2}}) {
        NewCameraController& rig = MakeRig(false);
        rig.GetEntity().SetActive(true);
        Frames(1);
        rig.SetOrthoSize(1);
        for (int i = 0; i < c.returns; ++i) {
            rig.ReturnToDefaultOrthoSize();
            Frames(3);
        }
        rig.SetOrthoSize(0.5f);
        EXPECT_FLOAT_EQ(camera->orthographicSize, 11) << c.what;
        EXPECT_EQ(Tween::ActiveCount(), 0) << c.what;
        // Longer than the 0.3 s of a return, so one that had survived the new aim would have
        // pulled the size back to 9 by the end.
        Frames(30);
        EXPECT_FLOAT_EQ(camera->orthographicSize, 11) << c.what;
        engine.Destroy(rig.GetEntity());
        Frames(1);
    }
}

TEST_F(FollowCamera, AnAimBeforeTheFirstFrameDoesNotBecomeTheDefault) {
    NewCameraController& rig = MakeRig(false);
    rig.GetEntity().SetActive(true);
    // Widens the camera to 13 before the rig has had a frame; a default read from the camera in
    // that frame would be 13 instead of the authored 9.
    rig.SetOrthoSize(1);
    Frames(1);
    EXPECT_FLOAT_EQ(rig.DefaultOrthoSize(), 9);
    rig.ReturnToDefaultOrthoSize();
    Frames(30);
    EXPECT_FLOAT_EQ(camera->orthographicSize, 9);
}

TEST_F(FollowCamera, TheInstanceIsTheRigSwitchedOnLastAndNeverAGoneOne) {
    EXPECT_EQ(NewCameraController::Instance(), nullptr);
    NewCameraController& first = MakeRig(false);
    NewCameraController& second = MakeRig(false);
    first.GetEntity().SetActive(true);
    EXPECT_EQ(NewCameraController::Instance(), &first);
    second.GetEntity().SetActive(true);
    EXPECT_EQ(NewCameraController::Instance(), &second);
    first.GetEntity().SetActive(false);
    EXPECT_EQ(NewCameraController::Instance(), &second) << "switching off an older rig leaves the newer";
    second.GetEntity().SetActive(false);
    EXPECT_EQ(NewCameraController::Instance(), nullptr) << "a rig switched off by its level is not aimed at";
    second.GetEntity().SetActive(true);
    engine.Destroy(second.GetEntity());
    Frames(1);
    EXPECT_EQ(NewCameraController::Instance(), nullptr) << "destroyed with its level";
}

TEST(FollowCameraRuns, AnEarlierRunsRigIsNeverHandedOut) {
    {
        // The block ends the first engine before the next one starts, so the static instance must
        // be cleared by the teardown alone, with no Destroy and no further frame.
        auto engine = std::make_unique<Engine>();
        Entity& rig = engine->CreateEntity("CameraRig");
        rig.AddComponent<NewCameraController>();
        EXPECT_NE(NewCameraController::Instance(), nullptr);
    }
    Engine next;
    EXPECT_EQ(NewCameraController::Instance(), nullptr);
}

// Smart mode divides by both factors, and the clamp needs its range in order: a rig that breaks
// either is refused when it loads, naming the field.
TEST(FollowCameraData, ARigThatCannotWorkIsRefusedAtLoad) {
    struct Case {
        const char* fields;
        const char* expected; // empty: loads
    };
    const Case cases[] = {
        {R"("useSmartCamera": true, "kofHorizontal": 0, "kofVertical": 2)", "kofHorizontal: must be non-zero"},
        {R"("useSmartCamera": true, "kofHorizontal": 2, "kofVertical": 0)", "kofVertical: must be non-zero"},
        {R"("useSmartCamera": false)", ""},
        {R"("minDistance": 12, "maxDistance": 10)", "minDistance: must not exceed maxDistance"},
    };
    const auto root = std::filesystem::temp_directory_path() / "sb-camera-data";
    std::filesystem::create_directories(root / "templates");
    std::ofstream(root / "project.json") << "{}";
    for (const Case& c : cases) {
        // The stream is a temporary, closed at the end of this statement, so the whole file is on
        // disk before the engine reads it. Each row overwrites the same template and loads it with
        // a new engine.
        std::ofstream(root / "templates/Rig.json")
            << R"({"name": "Rig", "components": [{"type": "NewCameraController", )" << c.fields << "}]}";
        Engine engine(Engine::Options{root, nullptr});
        try {
            engine.GetAssets().Template("templates/Rig");
            EXPECT_STREQ(c.expected, "") << "loaded: " << c.fields;
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
            // Needed beside the search above: an empty string is found in every message, so a row
            // meant to load would otherwise pass when it throws.
            EXPECT_STRNE(c.expected, "") << e.what();
        }
    }
    std::filesystem::remove_all(root);
}

TEST(SimpleCamera, KeepsItsOffsetAndLooksAtThePlayerOnlyWhenAsked) {
    struct Case {
        bool follow, look;
    };
    for (const Case& c : {Case{true, true}, Case{true, false}, Case{false, true}, Case{false, false}}) {
        Engine engine;
        Entity& player = engine.CreateEntity("Player");
        Player& p = player.AddComponent<Player>();
        Entity& rig = engine.CreateEntity("CameraRig");
        rig.SetActive(false);
        rig.GetTransform().SetPosition({0, 10, -10});
        auto& cc = rig.AddComponent<CameraController>();
        // The player must be set before the rig is switched on, because the offset is taken then,
        // before any frame.
        cc.player = p;
        cc.shouldFollowByPlayer = c.follow;
        cc.shouldLookAtPlayer = c.look;
        rig.SetActive(true);
        ExpectVec(cc.CameraOffsetFromPlayer(), {0, 10, -10}, 1e-6f, "offset on creation");
        const Quat authored = rig.GetTransform().Rotation();
        player.GetTransform().SetPosition({4, 0, 2});
        engine.Step(1.0 / 60);
        // The offset (0, 10, -10) added to the player's new place (4, 0, 2) gives (4, 10, -8),
        // reached in a single step without smoothing.
        const Vec3 expected = c.follow ? Vec3{4, 10, -8} : Vec3{0, 10, -10};
        ExpectVec(rig.GetTransform().Position(), expected, 1e-5f, c.follow ? "follows" : "stays");
        // Taken from the rig's expected place after the move, so a rig that does both must follow
        // first and look second.
        const Quat looking = math::LookRotation(Vec3{4, 0, 2} - expected);
        EXPECT_LT(math::Angle(rig.GetTransform().Rotation(), c.look ? looking : authored), 0.01f)
            << c.follow << c.look;
    }
}

// The practice arena's camera as the player sees it: it follows the dash and widens with the aim.
class ArenaCamera : public test::ArenaFixture {};

TEST_F(ArenaCamera, FollowsThePlayerAndWidensWithTheAim) {
    Camera* cam = engine.FindEntity("Main Camera")->GetComponent<Camera>();
    ASSERT_NE(NewCameraController::Instance(), nullptr);
    const NewCameraController& rig = *NewCameraController::Instance();
    EXPECT_EQ(&rig.GetEntity(), &cam->GetEntity());
    // The arena's own authoring: a view tighter than the aim's widest one, seen from above.
    const float authored = cam->orthographicSize, widest = rig.maxOrthoSize;
    ASSERT_LT(authored, widest);
    ASSERT_GT(rig.Angle, 20.0f);
    StartLevel();
    EXPECT_FLOAT_EQ(cam->orthographicSize, authored);
    const Vec2 start(270, 480);
    Pointer::Press(start);
    Frames(1);
    Pointer::Move(start + Vec2(0, -150)); // half of a full pull, towards the dummy
    Frames(3);
    EXPECT_NEAR(cam->orthographicSize, (authored + widest) * 0.5f, 0.01f);
    Pointer::Release();
    Frames(2);
    EXPECT_FLOAT_EQ(cam->orthographicSize, authored) << "back within a frame of the release";
    // Two seconds for the dash to end and the rig to catch up; the angle below holds only once the
    // rig has settled behind the player.
    Frames(120);
    const Vec3 p = player->GetTransform().Position();
    const Vec3 c = cam->GetTransform().Position();
    EXPECT_GT(p.z, -8.5f + 2) << "the dash went up the arena";
    EXPECT_NEAR(c.x, p.x, 0.1f);
    const float back = p.z - c.z, up = c.y - p.y;
    EXPECT_NEAR(std::atan2(up, back) * math::kRadToDeg, rig.Angle, 0.5f) << "behind and above at the authored angle";
}

} // namespace
} // namespace sb
