#include "core/AllocationCounting.h"
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/Log.h"
#include "platform/animation/AnimationSystem.h"
#include "platform/animation/Animator.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace sb {
namespace {

constexpr double kFrame = 1.0 / 60;

// The fighter fixture: Idle (1 s loop), Run (0.5 s loop), Attack (0.5 s, once); Any -> Attack on
// IsAttack, Attack -> Idle at its end, Idle -> Run on IsRunning (0.1 s crossfade), Run -> Idle on
// IsStopped at the end of a stride.
class AnimatorTest : public ::testing::Test {
protected:
    AnimatorTest()
        : engine(Engine::Options{STILLBLADE_TEST_DATA "/animation", nullptr}),
          fighter(Instantiate(engine.GetAssets().Template("templates/Fighter"))),
          animator(*fighter.GetComponent<Animator>()) {
        animator.OnStateEntered.Subscribe([this](std::string_view s) { entered.emplace_back(s); });
    }

    void Steps(int frames, double dt = kFrame) {
        for (int i = 0; i < frames; ++i) engine.Step(dt);
    }
    // Records every firing of these clip events, in order.
    void Record(std::initializer_list<const char*> names) {
        for (const char* n : names) animator.RegisterEvent(n, [this, n] { fired.emplace_back(n); });
    }
    Transform& Bone(const char* path) { return *fighter.GetTransform().Find(path); }

    Engine engine;
    Entity& fighter;
    Animator& animator;
    std::vector<std::string> entered;
    std::vector<std::string> fired;
};

using Names = std::vector<std::string>;

TEST_F(AnimatorTest, TriggerStaysSetUntilATransitionFromTheCurrentStateConsumesIt) {
    animator.SetTrigger("IsStopped"); // only Run -> Idle uses it
    Steps(60);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    EXPECT_TRUE(animator.IsTriggerSet("IsStopped"));

    animator.SetTrigger("IsRunning");
    Steps(1);
    EXPECT_EQ(animator.CurrentStateName(), "Run");
    EXPECT_FALSE(animator.IsTriggerSet("IsRunning"));
    // Run -> Idle also waits for the stride's end (0.5 s).
    Steps(28);
    EXPECT_EQ(animator.CurrentStateName(), "Run");
    EXPECT_TRUE(animator.IsTriggerSet("IsStopped"));
    Steps(3);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    EXPECT_FALSE(animator.IsTriggerSet("IsStopped"));

    animator.SetTrigger("IsRunning");
    animator.ResetTrigger("IsRunning");
    Steps(5);
    EXPECT_EQ(entered, (Names{"Run", "Idle"})); // Idle was entered at activation, before the fixture listened
}

TEST_F(AnimatorTest, ExitTimeTransitionLeavesAClipThatPlaysOnceAtItsEnd) {
    Record({"AttackAnimationStart", "AttackAnimationEnded"});
    animator.SetTrigger("IsAttack");
    Steps(29);
    EXPECT_EQ(animator.CurrentStateName(), "Attack");
    EXPECT_NEAR(animator.NormalizedTime(), 29.0 / 30, 1e-3);
    Steps(2);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    // The frame's time past the end carries into Idle.
    EXPECT_GT(animator.NormalizedTime(), 0.0f);
    EXPECT_LT(animator.NormalizedTime(), 2.0f / 60);
    Steps(120);
    EXPECT_EQ(fired, (Names{"AttackAnimationStart", "AttackAnimationEnded"}));
    EXPECT_EQ(entered, (Names{"Attack", "Idle"}));
}

TEST_F(AnimatorTest, AnyStateTransitionInterruptsAndRestartsTheCurrentState) {
    Record({"AttackAnimationStart"});
    animator.SetTrigger("IsRunning");
    Steps(10);
    animator.SetTrigger("IsAttack");
    Steps(12); // past the swing's start at 0.1 s
    EXPECT_EQ(animator.CurrentStateName(), "Attack");
    animator.SetTrigger("IsAttack");
    Steps(1);
    EXPECT_EQ(animator.CurrentStateName(), "Attack");
    EXPECT_NEAR(animator.NormalizedTime(), 1.0 / 30, 1e-3);
    Steps(10);
    EXPECT_EQ(fired, (Names{"AttackAnimationStart", "AttackAnimationStart"}));
    EXPECT_EQ(entered, (Names{"Run", "Attack", "Attack"}));
}

// Run loops every 0.5 s with events at 0 (StrideStart), 0.1 (FootL) and 0.35 (FootR). However the
// 2.9 s are cut into frames, every pass fires each event once, in time order.
TEST(Animator, LoopingClipFiresEachEventOncePerPassWhateverTheFrameLength) {
    Names sixStrides;
    for (int pass = 0; pass < 6; ++pass) sixStrides.insert(sixStrides.end(), {"StrideStart", "FootL", "FootR"});
    struct Case {
        int frames;
        double dt;
    };
    for (const Case c : {Case{174, 2.9 / 174}, Case{10, 0.29}, Case{2, 1.45}, Case{1, 2.9}}) {
        SCOPED_TRACE(c.dt);
        Engine e(Engine::Options{STILLBLADE_TEST_DATA "/animation", nullptr});
        Time::SetMaxFrameTime(3);
        Animator& a = *Instantiate(e.GetAssets().Template("templates/Fighter")).GetComponent<Animator>();
        Names got;
        for (const char* n : {"StrideStart", "FootL", "FootR", "Breathe"})
            a.RegisterEvent(n, [&got, n] { got.emplace_back(n); });
        a.SetTrigger("IsRunning");
        for (int i = 0; i < c.frames; ++i) e.Step(c.dt);
        EXPECT_EQ(a.CurrentStateName(), "Run");
        EXPECT_NEAR(a.NormalizedTime(), 5.8, 1e-3);
        EXPECT_EQ(got, sixStrides);
    }
}

TEST_F(AnimatorTest, AdvancesOnScaledGameTime) {
    Record({"Breathe"});
    struct Case {
        float timeScale;
        int frames;
        float normalizedTime;
    };
    for (const Case c : {Case{1, 24, 0.4f}, Case{0.1f, 24, 0.04f}, Case{0.1f, 240, 0.4f}, Case{0, 240, 0}}) {
        SCOPED_TRACE(c.timeScale);
        Time::SetTimeScale(1);
        animator.SetEnabled(false);
        animator.SetEnabled(true); // back to Idle at 0
        Time::SetTimeScale(c.timeScale);
        Steps(c.frames);
        EXPECT_NEAR(animator.NormalizedTime(), c.normalizedTime, 1e-3);
    }
    EXPECT_TRUE(fired.empty()); // Breathe is at 0.5

    // Frozen time takes no transition either; the trigger waits.
    Time::SetTimeScale(0);
    animator.SetTrigger("IsAttack");
    Steps(10);
    EXPECT_EQ(animator.CurrentStateName(), "Idle");
    Time::SetTimeScale(1);
    Steps(1);
    EXPECT_EQ(animator.CurrentStateName(), "Attack");
}

TEST_F(AnimatorTest, PosesBonesBetweenKeysAndCrossfades) {
    Transform& chest = Bone("Rig/Pelvis/Chest");
    Transform& pelvis = Bone("Rig/Pelvis");
    Steps(15); // Idle at 0.25 s: halfway from 0 to 90 degrees, from y 1 to 1.2
    EXPECT_LT(math::Angle(chest.LocalRotation(), math::Euler(0, 45, 0)), 0.1f);
    EXPECT_NEAR(pelvis.LocalPosition().y, 1.1f, 1e-4f);

    // Idle -> Run fades over 0.1 s from the pose the bones had when it began.
    const Quat before = chest.LocalRotation();
    animator.SetTrigger("IsRunning");
    Steps(3);
    EXPECT_TRUE(animator.InTransition());
    EXPECT_LT(math::Angle(chest.LocalRotation(), math::Slerp(before, math::Euler(10, 0, 0), 0.5f)), 0.1f);
    Steps(4);
    EXPECT_FALSE(animator.InTransition());
    EXPECT_LT(math::Angle(chest.LocalRotation(), math::Euler(10, 0, 0)), 0.01f);
    // Run has no pelvis track: the pelvis is back at its authored place.
    EXPECT_NEAR(pelvis.LocalPosition().y, 1.0f, 1e-5f);
}

// The sound behaviour for what would otherwise crash or misfire.
TEST_F(AnimatorTest, MissingBonesWarnOnceAndPlayOn) {
    LogCapture log;
    Entity& bare = engine.CreateEntity("Bare");
    auto& a = bare.AddComponent<Animator>(); // activated before it has a controller
    a.controller = &engine.GetAssets().Data<AnimatorController>("data/FighterController");
    int swings = 0;
    a.RegisterEvent("AttackAnimationStart", [&] { ++swings; });
    a.SetTrigger("IsAttack");
    Steps(120);
    EXPECT_EQ(swings, 1);
    EXPECT_EQ(log.Count(LogLevel::Warning), 2); // Rig/Pelvis/Chest and Rig/Pelvis
    EXPECT_TRUE(log.Contains(LogLevel::Warning, "no bone 'Rig/Pelvis/Chest'"));

    a.SetTrigger("IsJumping");
    a.SetTrigger("IsJumping");
    EXPECT_EQ(log.Count(LogLevel::Warning), 3);
}

TEST_F(AnimatorTest, DestroyedBoneIsLeftOut) {
    Destroy(Bone("Rig/Pelvis/Chest").GetEntity());
    Steps(60);
    EXPECT_NEAR(Bone("Rig/Pelvis").LocalPosition().y, 1.0f, 1e-4f); // a full Idle loop, still posed
}

TEST_F(AnimatorTest, HandlerThatDisablesTheAnimatorStopsTheAdvance) {
    Time::SetMaxFrameTime(1);
    Record({"AttackAnimationEnded"});
    animator.RegisterEvent("AttackAnimationStart", [this] { animator.SetEnabled(false); });
    animator.SetTrigger("IsAttack");
    engine.Step(0.45); // would cross both events
    EXPECT_TRUE(fired.empty());
    EXPECT_EQ(AnimationSystem::Get().AnimatorCount(), 0u);
    Steps(30);
    EXPECT_TRUE(fired.empty());
}

TEST_F(AnimatorTest, HandlersMayRegisterAndUnregisterWhileEventsFire) {
    int first = 0, second = 0;
    Animator::EventToken token = 0;
    token = animator.RegisterEvent("StrideStart", [&] {
        ++first;
        animator.UnregisterEvent(token);
        animator.RegisterEvent("StrideStart", [&] { ++second; });
    });
    Time::SetMaxFrameTime(2);
    animator.SetTrigger("IsRunning");
    engine.Step(1.4); // three strides begin
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST_F(AnimatorTest, WithoutAControllerNothingHappens) {
    Entity& e = engine.CreateEntity("Empty");
    auto& a = e.AddComponent<Animator>();
    a.SetTrigger("IsAttack");
    Steps(10);
    EXPECT_EQ(a.CurrentStateName(), "");
    EXPECT_EQ(a.NormalizedTime(), 0.0f);
}

TEST_F(AnimatorTest, WarmAdvancesAllocateNothing) {
    int fires = 0;
    for (const char* n : {"StrideStart", "FootL", "FootR", "AttackAnimationStart", "AttackAnimationEnded", "Breathe"})
        animator.RegisterEvent(n, [&fires] { ++fires; });
    const char* triggers[] = {"IsRunning", "IsAttack", "IsStopped"};
    auto play = [&] {
        for (int f = 0; f < 600; ++f) {
            if (f % 40 == 0) animator.SetTrigger(triggers[(f / 40) % 3]);
            animator.Advance(static_cast<float>(kFrame));
        }
    };
    play();
    const int warmFires = fires;
    entered.reserve(entered.size() + 100); // the fixture's own record of entered states
    const uint64_t before = test::AllocationCount();
    play();
    EXPECT_EQ(test::AllocationCount() - before, 0u);
    EXPECT_GT(fires - warmFires, 10);
}

} // namespace
} // namespace sb
