#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"

namespace sb {

class MeshRenderer;

// Flashes a mesh between two colours: a bomb's lit fuse. The flash is a smooth pulse rather
// than an on/off switch, so it reads as a glowing spark and never flickers at the frame rate.
// It runs on real time, so the fuse keeps blinking while play is slowed for aiming, when the
// player most needs to see which barrels are live.
class Blink final : public Component {
public:
    std::string_view TypeName() const override { return "Blink"; }
    void Reflect(Fields& f) override;

    Ref<MeshRenderer> renderer; // the entity's own MeshRenderer when left empty
    Color onColor{1, 0.95f, 0.6f, 1};
    Color offColor{0.5f, 0.1f, 0.02f, 1};
    float period = 0.6f; // real seconds for one flash
    float phase = 0;     // 0..1 of a period, so neighbours need not blink together

    // How lit the mesh is (0 off, 1 on) at `seconds` into the blinking.
    float Level(double seconds) const;

protected:
    void OnCreate() override;
    void OnUpdate() override;

private:
    double elapsed_ = 0;
};

} // namespace sb
