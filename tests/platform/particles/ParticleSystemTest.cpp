/*
 * Runs ParticleSystem inside real engines at a fixed 1/60 s step and checks when it emits, how its
 * particles move and age, and when it counts as playing. Apart from the two loading tests at the
 * end, each test builds its systems with MakeSystem, which gives a quiet baseline that the test's
 * own settings override before activation. Stepping the engine then advances the particles, and
 * counts and views are read between steps. Times in the tests are chosen against frame boundaries,
 * so a changed step length would shift the expected numbers.
 */
#include "platform/Assets.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"
#include "platform/particles/ParticleSimulation.h"
#include "platform/particles/ParticleSystem.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace sb {
namespace {

// Passed to Step explicitly, so results do not depend on how fast the test machine runs.
constexpr double kFrame = 1.0 / 60.0;

// Sixty frames make one simulated second, which is also the duration MakeSystem gives a system.
void StepFrames(Engine& engine, int frames) {
    for (int i = 0; i < frames; ++i) engine.Step(kFrame);
}

// A system that emits nothing unless the test says so: still particles from a point, one
// non-looping second, long lives. Fields are set before the entity becomes active, as a loaded
// or instantiated system has them before its hooks run.
ParticleSystem& MakeSystem(Engine& engine, const std::function<void(ParticleSystem&)>& configure,
                           Entity* parent = nullptr, const char* name = "Fx") {
    Entity& e = engine.CreateEntity(name);
    e.SetActive(false);
    if (parent) e.GetTransform().SetParent(&parent->GetTransform(), false);
    auto& ps = e.AddComponent<ParticleSystem>();
    ps.duration = 1;
    ps.looping = false;
    // Ten seconds outlast the runs here, so unless a test shortens the lives, the particle count
    // equals the number born so far.
    ps.startLifetime = 10;
    ps.startSpeed = 0;
    ps.rateOverTime = 0;
    // With no radius and no angle, birth point and direction are exact, which lets tests compare
    // positions without allowing for random spread.
    ps.shape.radius = 0;
    ps.shape.angle = 0;
    // Runs after the defaults so that a test's values win, and before activation so that
    // playOnCreate, the pool size and the bursts are in place when the system starts.
    configure(ps);
    e.SetActive(true);
    return ps;
}

TEST(ParticleSystem, BurstsFireAtTheirTimesWithExactlyTheirCounts) {
    struct Burst {
        float time;
        int count;
        int frame; // the 1/60 s frame whose stretch holds the time
    };
    // The frame is the time in frames, rounded down, plus one: 0.11 s is 6.6 frames, so frame 7,
    // and 0.31 s is 18.6, so frame 19. A time on a boundary belongs to the frame that begins
    // there, as 0 does to frame 1 and 0.7 s (42 frames) to frame 43. Two bursts share 0.31 s to
    // show that neither hides the other.
    const Burst bursts[] = {{0, 5, 1}, {0.11f, 10, 7}, {0.31f, 3, 19}, {0.31f, 2, 19}, {0.7f, 1, 43}};
    Engine engine;
    ParticleSystem& ps = MakeSystem(engine, [&](ParticleSystem& p) {
        for (const Burst& b : bursts) p.bursts.push_back({b.time, b.count});
    });
    for (int frame = 1; frame <= 50; ++frame) {
        engine.Step(kFrame);
        size_t expected = 0;
        // The sum is cumulative because no particle dies within 50 frames: 5 after frame 1, 15
        // after frame 7, 20 after frame 19 and 21 after frame 43.
        for (const Burst& b : bursts) expected += b.frame <= frame ? static_cast<size_t>(b.count) : 0;
        ASSERT_EQ(ps.ParticleCount(), expected) << "frame " << frame;
    }
}

// A burst timed at the very end of a non-looping system still fires, once.
TEST(ParticleSystem, BurstAtTheEndOfANonLoopingSystemFiresOnce) {
    Engine engine;
    ParticleSystem& ps = MakeSystem(engine, [](ParticleSystem& p) { p.bursts = {{1.0f, 4}}; });
    // 58 frames are about 0.97 s, just short of the burst. The next ten carry the clock past the
    // end at 1 s, where the burst must neither be lost nor fire twice.
    StepFrames(engine, 58);
    EXPECT_EQ(ps.ParticleCount(), 0u);
    StepFrames(engine, 10);
    EXPECT_EQ(ps.ParticleCount(), 4u);
    EXPECT_FALSE(ps.IsPlaying());
}

TEST(ParticleSystem, LoopingRepeatsBurstsEveryCycle) {
    Engine engine;
    ParticleSystem& ps = MakeSystem(engine, [](ParticleSystem& p) {
        p.looping = true;
        p.duration = 0.5f;
        p.bursts = {{0, 1}, {0.1f, 4}};
    });
    // Each cycle gives 1 + 4 particles, and the third one's later burst, due at 1.1 s, has passed
    // as well, so three cycles make 15.
    StepFrames(engine, 87); // 1.45 s: cycles start at 0, 0.5 and 1.0
    EXPECT_EQ(ps.ParticleCount(), 15u);
    EXPECT_TRUE(ps.IsPlaying());
}

TEST(ParticleSystem, RateEmitsOverTimeAndStopsAfterTheDuration) {
    struct Case {
        float rate;
        bool looping;
        size_t afterOneSecond;
        size_t afterTwoSeconds;
    };
    // The last row has the same rate as the third but does not loop: it stops at 30 after its one
    // second, where the looping system goes on to 60.
    const Case cases[] = {{0, true, 0, 0}, {10, true, 10, 20}, {30, true, 30, 60}, {120, true, 120, 240},
                          {30, false, 30, 30}};
    for (const Case& c : cases) {
        Engine engine;
        ParticleSystem& ps = MakeSystem(engine, [&](ParticleSystem& p) {
            p.rateOverTime = c.rate;
            p.looping = c.looping;
        });
        StepFrames(engine, 60);
        // One particle either way is allowed, since a birth due right at the second may fall on
        // either side of the last step.
        EXPECT_NEAR(static_cast<double>(ps.ParticleCount()), static_cast<double>(c.afterOneSecond), 1.0) << c.rate;
        StepFrames(engine, 60);
        EXPECT_NEAR(static_cast<double>(ps.ParticleCount()), static_cast<double>(c.afterTwoSeconds), 1.0) << c.rate;
        EXPECT_EQ(ps.IsPlaying(), c.looping);
    }
}

// Particles of a steady rate are born spread over the frame, not in clumps at frame starts.
TEST(ParticleSystem, RateSpreadsBirthsEvenly) {
    Engine engine;
    ParticleSystem& ps = MakeSystem(engine, [](ParticleSystem& p) { p.rateOverTime = 240; });
    engine.Step(kFrame);
    // 240 a second over 1/60 s makes four births, 1/240 s apart.
    ASSERT_EQ(ps.ParticleCount(), 4u);
    std::vector<float> ages;
    for (size_t i = 0; i < 4; ++i) ages.push_back(ps.GetParticle(i).age);
    // Sorted because the test makes no demand on the order in which the pool hands out particles.
    // The youngest is then 0 old and the oldest 3/240 s.
    std::sort(ages.begin(), ages.end());
    for (size_t i = 0; i < 4; ++i) EXPECT_NEAR(ages[i], static_cast<float>(i) / 240.0f, 1e-5f);
}

TEST(ParticleSystem, StopLetsLiveParticlesFinish) {
    Engine engine;
    ParticleSystem& ps = MakeSystem(engine, [](ParticleSystem& p) {
        p.looping = true;
        p.rateOverTime = 60;
        p.startLifetime = 0.5f;
    });
    StepFrames(engine, 20);
    const size_t live = ps.ParticleCount();
    // Guards the checks below, which would mean little with an empty pool. At 60 a second, 20
    // frames give about 20 particles.
    ASSERT_GT(live, 15u);
    ps.Stop();
    EXPECT_FALSE(ps.IsPlaying());
    EXPECT_TRUE(ps.IsAlive());
    // The oldest particle is about 20 frames old and lives for 30, so one more frame ends no life,
    // and an unchanged count also proves that nothing new was born.
    engine.Step(kFrame);
    EXPECT_EQ(ps.ParticleCount(), live) << "none new, none cut short";
    // With these, 31 frames have passed since Stop, more than the half second that even the
    // youngest particle had left.
    StepFrames(engine, 30);
    EXPECT_EQ(ps.ParticleCount(), 0u);
    EXPECT_FALSE(ps.IsAlive());
}

TEST(ParticleSystem, ClearRemovesParticlesButKeepsPlaying) {
    Engine engine;
    ParticleSystem& ps = MakeSystem(engine, [](ParticleSystem& p) {
        p.looping = true;
        p.rateOverTime = 60;
    });
    StepFrames(engine, 10);
    ps.Clear();
    EXPECT_EQ(ps.ParticleCount(), 0u);
    EXPECT_TRUE(ps.IsPlaying());
    // Emission must resume without another Play, which a Clear that also stopped the system would
    // fail.
    StepFrames(engine, 10);
    EXPECT_GT(ps.ParticleCount(), 0u);
}

TEST(ParticleSystem, PlayAndStopReachChildrenWhenAsked) {
    struct Case {
        bool play;     // Play on a stopped tree, or Stop on a playing one
        bool withChildren;
        int target;    // 0 root, 1 child
        bool expected[3]; // root, child, grandchild playing afterwards
    };
    // A call reaches downwards only: aimed at the child, it leaves the root as it was. Without
    // children it changes just its target, so stopping the root alone leaves the two below
    // playing.
    const Case cases[] = {
        {true, true, 0, {true, true, true}},     {true, false, 0, {true, false, false}},
        {true, true, 1, {false, true, true}},    {false, true, 0, {false, false, false}},
        {false, false, 0, {false, true, true}},  {false, true, 1, {true, false, false}},
    };
    for (const Case& c : cases) {
        Engine engine;
        auto setup = [&](ParticleSystem& p) {
            // Puts the tree in the opposite state first, so that a call which did nothing would
            // show: stopped before Play, playing before Stop.
            p.playOnCreate = !c.play;
            p.looping = true;
        };
        ParticleSystem& root = MakeSystem(engine, setup);
        ParticleSystem& child = MakeSystem(engine, setup, &root.GetEntity());
        ParticleSystem& grandchild = MakeSystem(engine, setup, &child.GetEntity());
        ParticleSystem* systems[] = {&root, &child, &grandchild};
        if (c.play) systems[c.target]->Play(c.withChildren);
        else systems[c.target]->Stop(c.withChildren);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(systems[i]->IsPlaying(), c.expected[i])
                << (c.play ? "Play" : "Stop") << " children " << c.withChildren << " target " << c.target << " system " << i;
    }
}

TEST(ParticleSystem, PlayOnCreateStartsOnCreationOnly) {
    for (bool flag : {false, true}) {
        Engine engine;
        ParticleSystem& ps = MakeSystem(engine, [&](ParticleSystem& p) {
            p.playOnCreate = flag;
            p.bursts = {{0, 3}};
        });
        // Checked before the first step, since activation itself starts the system and no frame is
        // needed.
        EXPECT_EQ(ps.IsPlaying(), flag);
        engine.Step(kFrame);
        EXPECT_EQ(ps.ParticleCount(), flag ? 3u : 0u);
    }
}

// Switching an effect off makes it vanish; playing it again starts it afresh.
TEST(ParticleSystem, DeactivationStopsAndClears) {
    Engine engine;
    ParticleSystem& ps = MakeSystem(engine, [](ParticleSystem& p) { p.bursts = {{0, 3}}; });
    StepFrames(engine, 5);
    ps.GetEntity().SetActive(false);
    // Holds at once, with no step in between: the live particles are gone together with the
    // playing state.
    EXPECT_FALSE(ps.IsAlive());
    ps.GetEntity().SetActive(true);
    StepFrames(engine, 5);
    EXPECT_EQ(ps.ParticleCount(), 0u) << "play-on-create does not fire again";
    // Play has to rewind the clock, because the only burst is at time 0 and the first run has
    // already gone past it.
    ps.Play();
    engine.Step(kFrame);
    EXPECT_EQ(ps.ParticleCount(), 3u);
}

TEST(ParticleSystem, WorldParticlesStayBehindLocalOnesFollow) {
    struct Case {
        ParticleSimulationSpace space;
        Vec3 expected;
    };
    // The particle has no speed and sits at the emitter's origin, so in local space it ends
    // exactly at the emitter's new position, while in world space it keeps its birth point.
    const Case cases[] = {{ParticleSimulationSpace::World, {1, 0, 0}}, {ParticleSimulationSpace::Local, {1, 5, 2}}};
    for (const Case& c : cases) {
        Engine engine;
        ParticleSystem& ps = MakeSystem(engine, [&](ParticleSystem& p) {
            p.simulationSpace = c.space;
            p.bursts = {{0, 1}};
            p.GetTransform().SetPosition({1, 0, 0});
        });
        engine.Step(kFrame);
        // A particle born at the emitter's origin: turning the emitter leaves it be, moving the
        // emitter carries it along only in local space.
        ps.GetTransform().SetPosition({1, 5, 2});
        // A turn about the emitter's own origin cannot shift a particle lying there, so a wrong
        // result points at how the move was handled.
        ps.GetTransform().SetEulerAngles({0, 90, 0});
        engine.Step(kFrame);
        const Vec3 p = ps.GetParticle(0).position;
        EXPECT_NEAR(glm::distance(p, c.expected), 0.0f, 1e-5f) << static_cast<int>(c.space);
    }
}

// Velocity follows the emitter's forward; gravity is the project's, times the modifier, in world
// axes whatever the emitter's turn, in either space.
TEST(ParticleSystem, ConeEmitsAlongForwardAndGravityPullsDown) {
    for (auto space : {ParticleSimulationSpace::World, ParticleSimulationSpace::Local}) {
        Engine engine;
        ParticleSystem& ps = MakeSystem(engine, [&](ParticleSystem& p) {
            p.simulationSpace = space;
            p.startSpeed = 2;
            p.gravityModifier = 0.5f;
            p.bursts = {{0, 1}};
            p.GetTransform().SetEulerAngles({0, 90, 30}); // forward is +x, rolled
        });
        StepFrames(engine, 60);
        const Vec3 p = ps.GetParticle(0).position;
        // One second at speed 2 along +x. The margins here and on y leave room for motion being
        // summed frame by frame.
        EXPECT_NEAR(p.x, 2.0f, 0.05f) << static_cast<int>(space);
        // Half of the halved gravity over one second squared, about -2.45. Gravity applied in the
        // emitter's rolled axes would push x and z off their values too.
        EXPECT_NEAR(p.y, -0.5f * 9.81f * 0.5f, 0.1f);
        EXPECT_NEAR(p.z, 0.0f, 1e-4f);
    }
}

TEST(ParticleSystem, ShapesPlaceParticlesWithinTheirBounds) {
    Engine engine;
    ParticleSystem& sphere = MakeSystem(engine, [](ParticleSystem& p) {
        p.shape.type = ParticleShapeType::Sphere;
        p.shape.radius = 2;
        p.bursts = {{0, 200}};
        // The pool must hold the whole burst, or the count below would fall short of 200.
        p.maxParticles = 200;
    });
    ParticleSystem& cone = MakeSystem(engine, [](ParticleSystem& p) {
        p.shape.type = ParticleShapeType::Cone;
        p.shape.radius = 1;
        p.shape.angle = 30;
        p.startSpeed = 1;
        p.bursts = {{0, 200}};
        p.maxParticles = 200;
    });
    engine.Step(kFrame);
    ASSERT_EQ(sphere.ParticleCount(), 200u);
    float farthest = 0;
    // The sphere's entity stays at the origin, so a position's length is its distance from the
    // centre.
    for (size_t i = 0; i < 200; ++i) farthest = std::max(farthest, glm::length(sphere.GetParticle(i).position));
    EXPECT_LE(farthest, 2.0f);
    EXPECT_GT(farthest, 1.5f) << "spread through the ball, not at its centre";
    const Vec3 start = cone.GetParticle(0).position;
    StepFrames(engine, 60);
    // Measured from the birth point, since a cone with a radius also starts particles off its
    // axis. Nothing dies in this second, so index 0 still names the same particle.
    const Vec3 travelled = cone.GetParticle(0).position - start;
    // The z share of the path is the cosine of its angle to forward. Within 30 degrees it is at
    // least about 0.866, less a little for rounding.
    EXPECT_GE(travelled.z / glm::length(travelled), std::cos(30 * math::kDegToRad) - 1e-4f);
}

TEST(ParticleSystem, UnscaledSystemsRunAtTimeScaleZero) {
    Engine engine;
    Time::SetTimeScale(0);
    auto setup = [](bool unscaled) {
        return [unscaled](ParticleSystem& p) {
            p.useUnscaledTime = unscaled;
            p.looping = true;
            p.rateOverTime = 30;
            p.startLifetime = 0.5f;
        };
    };
    ParticleSystem& scaled = MakeSystem(engine, setup(false));
    ParticleSystem& unscaled = MakeSystem(engine, setup(true));
    StepFrames(engine, 60);
    EXPECT_EQ(scaled.ParticleCount(), 0u);
    // In a steady state the count is rate times life: 30 a second times 0.5 s is 15, with one more
    // or fewer as births and deaths meet the frame edge.
    EXPECT_NEAR(static_cast<double>(unscaled.ParticleCount()), 15.0, 1.0) << "half-second lives at 30 a second";
    EXPECT_GT(unscaled.PlaybackTime(), 0.9f);
    EXPECT_EQ(scaled.PlaybackTime(), 0.0f);
}

TEST(ParticleSystem, PoolCapacityIsNeverExceeded) {
    Engine engine;
    // Asks for far more than fits: 20 at once and then some 16 a frame, into a pool of 8.
    ParticleSystem& ps = MakeSystem(engine, [](ParticleSystem& p) {
        p.maxParticles = 8;
        p.looping = true;
        p.bursts = {{0, 20}};
        p.rateOverTime = 1000;
    });
    // The pool has its full size from activation, before a single particle exists.
    EXPECT_EQ(ps.PoolCapacity(), 8u);
    for (int i = 0; i < 120; ++i) {
        engine.Step(kFrame);
        ASSERT_LE(ps.ParticleCount(), 8u);
    }
    // Lives of ten seconds free no place during these two seconds, so the pool must be exactly
    // full.
    EXPECT_EQ(ps.ParticleCount(), 8u);
    EXPECT_EQ(ps.PoolCapacity(), 8u) << "the pool never grows during play";
}

TEST(ParticleSystem, StartDelayPostponesEmission) {
    Engine engine;
    ParticleSystem& ps = MakeSystem(engine, [](ParticleSystem& p) {
        p.startDelay = 0.21f;
        p.bursts = {{0, 2}};
    });
    // 12 frames are 0.2 s and the delay is 0.21 s, so the burst at time 0 falls in frame 13. The
    // system counts as playing while it waits.
    StepFrames(engine, 12);
    EXPECT_EQ(ps.ParticleCount(), 0u);
    EXPECT_TRUE(ps.IsPlaying());
    engine.Step(kFrame);
    EXPECT_EQ(ps.ParticleCount(), 2u);
}

TEST(ParticleSystem, SizeAndColourFollowTheLifetime) {
    Engine engine;
    ParticleSystem& ps = MakeSystem(engine, [](ParticleSystem& p) {
        p.startLifetime = 1;
        p.startSize = 2;
        p.startColor = Color(1, 0.5f, 1, 1);
        p.sizeOverLifetime = {1, 0};
        p.colorOverLifetime = {Color(1, 1, 1, 1), Color(0, 1, 1, 0)};
        p.bursts = {{0, 1}};
    });
    // Thirty frames of a one second life, so the particle is halfway through both ranges.
    StepFrames(engine, 30);
    const ParticleView v = ps.GetParticle(0);
    EXPECT_NEAR(v.age, 0.5f, 1e-4f);
    EXPECT_EQ(v.lifetime, 1.0f);
    // The factor runs from 1 to 0 and multiplies the start size: 2 times 0.5 is 1.
    EXPECT_NEAR(v.size, 1.0f, 1e-3f);
    EXPECT_NEAR(v.color.x, 0.5f, 1e-3f);
    // Green stays at 0.5 because its factor is 1 at both ends, which shows that the start colour
    // is multiplied in and not replaced.
    EXPECT_NEAR(v.color.y, 0.5f, 1e-3f);
    EXPECT_NEAR(v.color.w, 0.5f, 1e-3f);
    std::vector<ParticleView> all;
    ps.GetParticles(all);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].position, v.position);
}

TEST(ParticleSystem, SameSeedSameParticles) {
    // Each run has an engine of its own, which ends with the call, so the positions are copied out
    // first. Their order counts in the comparison, and so does their exact value.
    auto run = [](int seed) {
        Engine engine;
        ParticleSystem& ps = MakeSystem(engine, [&](ParticleSystem& p) {
            p.randomSeed = seed;
            p.shape.type = ParticleShapeType::Sphere;
            p.shape.radius = 1;
            p.startSpeed = 3;
            p.looping = true;
            p.rateOverTime = 50;
        });
        StepFrames(engine, 30);
        std::vector<ParticleView> out;
        ps.GetParticles(out);
        std::vector<Vec3> positions;
        for (auto& v : out) positions.push_back(v.position);
        return positions;
    };
    EXPECT_EQ(run(3), run(3));
    // Without this, placement that ignored the seed would pass the check above.
    EXPECT_NE(run(3), run(4));
}

// Values only code can set (the loader refuses them) must not hang, crash or divide by zero.
TEST(ParticleSystem, DegenerateSettingsFromCodeAreSafe) {
    struct Case {
        const char* what;
        std::function<void(ParticleSystem&)> setup;
        size_t atLeast, atMost; // particles after 70 frames
        bool playing;
    };
    // The zero duration fires its burst once and ends even though it loops. The tiny duration
    // would fit thousands of cycles in a frame, so its bounds ask for at least one particle a
    // frame and at most 16, which is 70 to 1120 over the run. The huge rate may fill its pool of
    // 50 but no more.
    const Case cases[] = {
        {"zero duration: an instant", [](ParticleSystem& p) { p.duration = 0; p.looping = true; p.rateOverTime = 100; p.bursts = {{0, 3}}; }, 3, 3, false},
        {"tiny looping duration", [](ParticleSystem& p) { p.duration = 1e-6f; p.looping = true; p.bursts = {{0, 1}}; p.maxParticles = 100000; }, 70, 16 * 70, true},
        {"no pool", [](ParticleSystem& p) { p.maxParticles = 0; p.rateOverTime = 100; p.bursts = {{0, 3}}; }, 0, 0, false},
        {"negative pool", [](ParticleSystem& p) { p.maxParticles = -5; p.bursts = {{0, 3}}; }, 0, 0, false},
        {"no lifetime", [](ParticleSystem& p) { p.startLifetime = 0; p.rateOverTime = 100; p.bursts = {{0, 3}}; }, 0, 0, false},
        {"negative rate and count", [](ParticleSystem& p) { p.rateOverTime = -50; p.bursts = {{0, -3}}; }, 0, 0, false},
        {"huge rate", [](ParticleSystem& p) { p.rateOverTime = 1e30f; p.maxParticles = 50; }, 50, 50, false},
    };
    for (const Case& c : cases) {
        Engine engine;
        ParticleSystem& ps = MakeSystem(engine, c.setup);
        // 70 frames are about 1.17 s, past the one second duration, so a system that does not loop
        // must have stopped by then.
        StepFrames(engine, 70);
        EXPECT_GE(ps.ParticleCount(), c.atLeast) << c.what;
        EXPECT_LE(ps.ParticleCount(), c.atMost) << c.what;
        EXPECT_EQ(ps.IsPlaying(), c.playing) << c.what;
        // A division by a zero duration or life would show up here as a value that is not finite.
        for (size_t i = 0; i < ps.ParticleCount(); ++i) {
            const ParticleView v = ps.GetParticle(i);
            EXPECT_TRUE(std::isfinite(v.position.x) && std::isfinite(v.size)) << c.what;
        }
    }
}

TEST(ParticleSystem, SimulationIsCreatedOnFirstUseAndTracksActiveSystems) {
    Engine engine;
    // An engine without particle systems has no simulation, so this must be read before the first
    // MakeSystem.
    EXPECT_EQ(ParticleSimulation::Current(), nullptr);
    ParticleSystem& a = MakeSystem(engine, [](ParticleSystem&) {});
    ParticleSystem& b = MakeSystem(engine, [](ParticleSystem&) {});
    ASSERT_NE(ParticleSimulation::Current(), nullptr);
    EXPECT_EQ(ParticleSimulation::Current()->SystemCount(), 2u);
    // Two ways of leaving the simulation, deactivation and destruction, are checked together. The
    // count is read after a step, and the simulation itself outlives its last system.
    a.GetEntity().SetActive(false);
    Destroy(b.GetEntity());
    engine.Step(kFrame);
    EXPECT_EQ(ParticleSimulation::Current()->SystemCount(), 0u);
}

TEST(ParticleSystem, LoadsFromATemplateAndUsesTheProjectGravity) {
    Engine engine(Engine::Options{STILLBLADE_TEST_DATA "/particles", nullptr});
    // Unlike MakeSystem, this takes the fields from a file, so the checks below cover the loader's
    // mapping of colours, enums and lists.
    Entity& sparks = Instantiate(engine.GetAssets().Template("templates/Sparks"));
    auto* ps = sparks.GetComponent<ParticleSystem>();
    ASSERT_NE(ps, nullptr);
    EXPECT_EQ(ps->simulationSpace, ParticleSimulationSpace::World);
    // Colour channels are compared as bytes over 255, so 128 stands for about 0.502 and not for
    // 0.5.
    EXPECT_EQ(ps->startColor, Color(1, 128 / 255.0f, 0, 128 / 255.0f));
    ASSERT_EQ(ps->bursts.size(), 2u);
    EXPECT_EQ(ps->bursts[1].count, 4);
    EXPECT_EQ(ps->shape.type, ParticleShapeType::Sphere);
    EXPECT_TRUE(ps->IsPlaying());
    // The root is playing and its child is not, so starting on creation does not spread down the
    // tree as Play with children does.
    auto* smoke = sparks.Child(0).GetComponent<ParticleSystem>();
    EXPECT_FALSE(smoke->IsPlaying());
    StepFrames(engine, 60);
    EXPECT_EQ(ps->ParticleCount(), 10u);
    const ParticleView v = ps->GetParticle(0);
    EXPECT_LT(v.position.y, -4.5f) << "falls with the project's gravity of 10";
    EXPECT_NEAR(v.size, 0.25f, 0.01f) << "half its life gone";
}

TEST(ParticleSystem, BadValuesAreLoadErrorsNamingTheField) {
    struct Case {
        const char* fields;
        const char* expected;
    };
    // Each row gives one bad field and a part of the message it must cause. The path in it leads
    // to the exact value, down to a list index: bursts/1/count is the second burst's count.
    const Case cases[] = {
        {R"("rateOverTime": -1)", "/components/0/rateOverTime: must not be negative"},
        {R"("maxParticles": 0)", "/components/0/maxParticles: must be positive"},
        {R"("maxParticles": 5000000)", "/components/0/maxParticles: must be at most"},
        {R"("startLifetime": 0)", "/components/0/startLifetime: must be positive"},
        {R"("duration": 0)", "/components/0/duration: must be positive"},
        {R"("startDelay": -1)", "/components/0/startDelay: must not be negative"},
        {R"("bursts": [{"time": 0, "count": 2}, {"time": 0.5, "count": -2}])", "/components/0/bursts/1/count: must not be negative"},
        {R"("shape": {"type": "Box"})", "/components/0/shape/type: expected one of Sphere, Cone"},
        {R"("shape": {"angle": 120})", "/components/0/shape/angle: must be between 0 and 90"},
        {R"("simulationSpace": "Screen")", "/components/0/simulationSpace: expected one of Local, World"},
        {R"("emission": 3)", "emission"},
    };
    const auto root = std::filesystem::temp_directory_path() / "sb-particle-data";
    std::filesystem::create_directories(root / "templates");
    // Shared by the cases, while the template beside it is rewritten for each. Both streams are
    // temporaries, closed at the end of their statement, so the text is on disk before an engine
    // reads it.
    std::ofstream(root / "project.json") << R"({"layers": ["Default", "", "IgnoreRays"]})";
    for (const Case& c : cases) {
        std::ofstream(root / "templates/T.json")
            << R"({"name": "T", "components": [{"type": "ParticleSystem", )" << c.fields << "}]}";
        // A new engine for each case has loaded nothing yet, so it reads the template just written
        // and not one kept from the case before.
        Engine engine(Engine::Options{root, nullptr});
        try {
            engine.GetAssets().Template("templates/T");
            // Reached only if loading did not throw. It records the failure without leaving the
            // test, so the remaining rows still run.
            ADD_FAILURE() << "no error for " << c.fields;
        } catch (const LoadError& e) {
            // Looks for a part of the message, so wording around it, such as the limit after "must
            // be at most", may change freely.
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << e.what();
        }
    }
    std::filesystem::remove_all(root);
}

} // namespace
} // namespace sb
