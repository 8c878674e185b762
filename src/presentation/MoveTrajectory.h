#pragma once
#include "core/ICustomUpdate.h"
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"

namespace sb {

class LineRenderer;

// Scrolls the texture of the line renderer on its entity so the pattern runs along the aim line.
// It runs on real time: the scrolling keeps its speed while game time is slowed for aiming.
class MoveTrajectory final : public Component, public ICustomUpdate {
public:
    float speed = 2;

    void Reflect(Fields& f) override;
    void CustomUpdate(float deltaTime) override;

protected:
    void OnActivate() override;
    void OnStart() override;

private:
    Ref<LineRenderer> lineRend;
    Vec2 tempOffset{0};
};

} // namespace sb
