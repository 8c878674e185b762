#pragma once
#include "core/SingletonComponent.h"
#include "core/UnscaledTimer.h"

namespace sb {

// The eased change of the global time scale under way, run in real time until it lands on its
// target. It lives in the persistent scene, not with the level's TimeController: a level torn
// down mid-ease (a restart during the 0.2 s into slow motion) must not leave the scale half-way.
// One timer serves every change, so easing allocates nothing once the first level has run.
class TimeScaleEase final : public SingletonComponent<TimeScaleEase> {
public:
    TimeScaleEase();

    // Eases from the current scale to `scale` over `duration` real seconds, linearly; the
    // tweening library's scale follows the inverse, so tweens keep real-time speed. A change
    // still under way lands on its own target first.
    void Begin(float scale, float duration);
    // Lands a change under way on its target at once (its last tick, with the whole length);
    // nothing when none runs.
    void Finish();
    bool Running() const { return timer_.IsRegistered(); }

    // Sets the scale at once, with the physics step and the maximum frame time in proportion, so
    // the physics keeps its steps per real second.
    static void Apply(float scale);

protected:
    void OnCreate() override;

private:
    void Tick(float realSeconds);

    struct Change {
        float scale = 1;
        float switchDuration = 1;
        float startTimeScale = 1;
        float differ = 0;
    };
    Change change_;
    UnscaledTimer timer_{1};
};

} // namespace sb
