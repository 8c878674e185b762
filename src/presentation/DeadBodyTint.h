#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"

#include <vector>

namespace sb {

class MeshRenderer;
class Puppet;

// Darkens and greys a character's body once its puppet dies, so the living stand out from the
// fallen at a glance. Sits on the rig beside its Puppet; at the death it takes every mesh under
// the rig (the figure and anything held in its hands) and eases their colours towards a dark,
// washed-out copy over `duration`.
//
// The ease runs on real time: a kill is usually followed by the next aim, when game time is
// slowed to a tenth, and a body that took seconds of play to go dark would still read as a
// standing enemy while the player picks the next target. It only ever writes colours, so the
// simulation is the same with or without it.
class DeadBodyTint final : public Component {
public:
    std::string_view TypeName() const override { return "DeadBodyTint"; }
    void Reflect(Fields& f) override;

    Ref<Puppet> puppet;      // the rig's own Puppet when left empty
    float duration = 0.35f;  // real seconds from the death to the full tint
    float brightness = 0.5f; // what is left of each colour's brightness at the full tint
    float saturation = 0.3f; // what is left of each colour's saturation at the full tint

    // 0 while alive, rising to 1 over `duration` after the death.
    float Amount() const;

    // The tinted colour `amount` (0..1) of the way from `base`.
    static Color Tinted(Color base, float amount, float brightness, float saturation);

    // Colours of meshes the rig holds at most without allocating at the death.
    static constexpr int kReservedMeshes = 48;

protected:
    void OnCreate() override;
    void OnActivate() override;
    void OnUpdate() override;

private:
    void HandleKilled();
    void Apply(float amount);

    struct Mesh {
        Ref<MeshRenderer> renderer;
        Color base;
    };
    std::vector<Mesh> meshes_;
    std::vector<MeshRenderer*> scratch_;
    float elapsed_ = -1; // real seconds since the death; negative while alive
};

} // namespace sb
