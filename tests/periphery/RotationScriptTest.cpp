/*
 * Checks that the rotation script turns an entity about its own axes at a set number of degrees
 * per second of scaled game time. Each table row picks axis switches, a time scale and a frame
 * count, runs them in a fresh engine and compares the final local rotation with one worked out by
 * hand. A second test pins the default speeds and switches.
 */
#include "periphery/RotationScript.h"

#include "platform/Engine.h"
#include "platform/Time.h"

#include <gtest/gtest.h>

namespace sb {
namespace {

TEST(RotationScriptTest, SpinsAboutItsLocalAxesByGameTime) {
    const Quat tilt = math::Euler(30, 0, 20); // so a world-space spin would show
    // Expected angles are speed times frames / 60 times timeScale. For Y at 0.1, 600 frames are 10
    // real seconds but one game second, so 90 degrees; for Z, 30 frames at -30 give -15.
    // Multiplying the turn on the right of tilt applies it about the tilted local axes.
    const struct {
        const char* name;
        bool x, y, z;
        float timeScale;
        int frames; // at 1/60 s of real time
        Quat expected; // local rotation afterwards
    } cases[] = {
        {"switches off", false, false, false, 1.0f, 60, tilt},
        {"Y, one second", false, true, false, 1.0f, 60, tilt * math::AngleAxis(90, {0, 1, 0})},
        {"Y, ten real seconds at 0.1", false, true, false, 0.1f, 600, tilt * math::AngleAxis(90, {0, 1, 0})},
        {"Y, time frozen", false, true, false, 0.0f, 60, tilt},
        {"X, one second", true, false, false, 1.0f, 60, tilt * math::AngleAxis(45, {1, 0, 0})},
        {"Z, half a second", false, false, true, 1.0f, 30, tilt * math::AngleAxis(-15, {0, 0, 1})},
    };
    for (const auto& c : cases) {
        Engine engine;
        Entity& e = engine.CreateEntity("Fan");
        e.GetTransform().SetLocalRotation(tilt);
        auto& spin = e.AddComponent<RotationScript>();
        // The three speeds differ in size or sign, so a switch wired to the wrong axis or speed
        // would miss its expected angle.
        spin.speedx = 45;
        spin.speedy = 90;
        spin.speedz = -30;
        spin.X = c.x;
        spin.Y = c.y;
        spin.Z = c.z;
        Time::SetTimeScale(c.timeScale);
        for (int i = 0; i < c.frames; ++i) engine.Step(1.0 / 60);
        // The absolute value accepts either sign of the quaternion, since both mean the same
        // rotation.
        EXPECT_GT(std::fabs(glm::dot(e.GetTransform().LocalRotation(), c.expected)), 1 - 1e-5f) << c.name;
    }
}

TEST(RotationScriptTest, DefaultsAreOneDegreePerSecondWithEveryAxisOff) {
    Engine engine;
    auto& spin = engine.CreateEntity("Fan").AddComponent<RotationScript>();
    EXPECT_EQ(Vec3(spin.speedx, spin.speedy, spin.speedz), Vec3(1, 1, 1));
    EXPECT_FALSE(spin.X || spin.Y || spin.Z);
}

} // namespace
} // namespace sb
