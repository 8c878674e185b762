/*
 * Test doubles for the component system: one component reflects many kinds of field and records
 * the hooks called on it, another overrides nothing, and a data asset carries a validation rule.
 * Lifecycle hooks append to a shared log while per-frame hooks only bump counters, so tests read
 * order from the first and frequency from the second. The log persists for the whole process, so a
 * test that compares all of it must clear it first.
 */
#pragma once
#include "platform/Engine.h"
#include "platform/Reflect.h"

#include <string>
#include <vector>

namespace sb::test {

// Every hook of every Recorder appends "<entity>.<Hook>" here, so tests can assert on the order.
std::vector<std::string>& HookLog();

struct RecorderSettings : DataAsset {
    float speed = 1;
    int count = 0;
    void Reflect(Fields& f) override {
        f("speed", speed);
        f("count", count);
        // Comes after speed is visited, so a pass that fills the field is judged on the new value;
        // 0 fails as well as negatives.
        f.Require(speed > 0, "speed", "must be positive");
    }
};

enum class Mood { Calm, Angry };

// Neither a component nor an asset, so its Reflect is an ordinary method, reached through the path
// vector below.
struct Waypoint {
    Vec3 position{0};
    Ref<Entity> marker;
    void Reflect(Fields& f) {
        f("position", position);
        f("marker", marker);
    }
};

class Recorder : public Component {
public:
    int value = 0;
    float speed = 0;
    std::string label;
    Vec3 offset{0};
    Quat turn{1, 0, 0, 0};
    Color tint{1};
    Mood mood = Mood::Calm;
    LayerMask mask;
    Ref<Entity> other;
    Ref<Recorder> peer;
    Ref<RecorderSettings> settings;
    std::vector<Ref<Entity>> targets;
    std::vector<Waypoint> path;
    int runtimeOnly = 0; // not reflected: a clone must not inherit it

    int updates = 0;
    int lateUpdates = 0;
    int physicsSteps = 0;

    void Reflect(Fields& f) override {
        f("value", value);
        f("speed", speed);
        f("label", label);
        f("offset", offset);
        f("turn", turn);
        f("tint", tint);
        f("mood", mood);
        f("mask", mask);
        f("other", other);
        f("peer", peer);
        f("settings", settings);
        f("targets", targets);
        f("path", path);
    }

protected:
    void Log(const char* hook) { HookLog().push_back(GetEntity().Name() + "." + hook); }
    void OnCreate() override { Log("OnCreate"); }
    void OnActivate() override { Log("OnActivate"); }
    void OnDeactivate() override { Log("OnDeactivate"); }
    void OnStart() override { Log("OnStart"); }
    void OnUpdate() override { ++updates; }
    void OnLateUpdate() override { ++lateUpdates; }
    void OnPhysicsStep() override { ++physicsSteps; }
    void OnDestroy() override { Log("OnDestroy"); }
};

// A component with no per-frame hooks, to check it costs nothing per frame.
class Quiet : public Component {};

} // namespace sb::test

SB_ENUM_NAMES(sb::test::Mood, {"Calm", sb::test::Mood::Calm}, {"Angry", sb::test::Mood::Angry});
