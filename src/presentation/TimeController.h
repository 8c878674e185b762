#pragma once
#include "core/IEventHandler.h"
#include "platform/Component.h"
#include "platform/Ref.h"
#include "player/AimingData.h"

#include <cstdint>

namespace sb {

class TimeSettings;

// The only writer of the global time scale: near-frozen while the player stands and aims, normal
// during a dash and after the last kill, a final slow motion at the end. Eased changes run in real
// time, on the persistent TimeScaleEase, so they reach their target even when the level goes
// mid-way; every change rescales the physics step and the maximum frame time with the scale, so
// the physics keeps its steps per real second.
class TimeController final : public Component, public IEventHandler {
public:
    Ref<TimeSettings> timeSettings;

    void Reflect(Fields& f) override;

    void CompleteMainTask();
    void OnEvent(std::string_view eventKey, std::span<const std::any> pars) override;
    void OnAimingEnd(AimingData data);
    void OnLevelEnd(bool isWin);
    bool IsMainTaskCompleted() const { return isMainTaskCompleted; }

protected:
    void OnActivate() override;

private:
    void TryFreeze();
    void UnFreeze();
    void SetTimeScale(float scale, float switchDuration, bool isSmooth);

    bool isMainTaskCompleted = false;
};

} // namespace sb
