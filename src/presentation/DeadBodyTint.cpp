/*
 * Waits for the puppet's kill event, records the meshes with their colours, then recolours them on
 * each update until the duration has passed. elapsed_ doubles as the state: negative before the
 * death, the running time after it. Colours are computed from the recorded base each time, so the
 * tint does not build up on itself.
 */
#include "presentation/DeadBodyTint.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/Time.h"
#include "platform/TypeRegistry.h"
#include "platform/ragdoll/Puppet.h"
#include "platform/render/MeshRenderer.h"

#include <algorithm>

namespace sb {

SB_REGISTER_COMPONENT(DeadBodyTint);

void DeadBodyTint::Reflect(Fields& f) {
    f("puppet", puppet);
    f("duration", duration);
    f("brightness", brightness);
    f("saturation", saturation);
    f.Require(duration >= 0 && duration <= 10, "duration", "must be 0 to 10 seconds");
    f.Require(brightness >= 0 && brightness <= 1, "brightness", "must be 0 to 1");
    f.Require(saturation >= 0 && saturation <= 1, "saturation", "must be 0 to 1");
}

Color DeadBodyTint::Tinted(Color base, float amount, float brightness, float saturation) {
    const float t = std::clamp(amount, 0.0f, 1.0f);
    const Vec3 rgb(base);
    // The weights add up to 1, so a pure grey keeps its value here. With the default values at
    // full amount, pure red has luma 0.299 and ends near (0.25, 0.10, 0.10).
    const float luma = glm::dot(rgb, Vec3(0.299f, 0.587f, 0.114f));
    const Vec3 grey = glm::mix(Vec3(luma), rgb, saturation);
    const Vec3 out = glm::mix(rgb, grey * brightness, t);
    return Color(out, base.w);
}

float DeadBodyTint::Amount() const {
    if (elapsed_ < 0) return 0;
    // Also keeps a zero duration out of the division below.
    if (duration <= 0) return 1;
    const float x = std::min(elapsed_ / duration, 1.0f);
    return x * x * (3 - 2 * x); // eased at both ends: no visible step at the death or the end
}

void DeadBodyTint::OnCreate() {
    meshes_.reserve(kReservedMeshes);
    scratch_.reserve(kReservedMeshes);
    if (!puppet.Get()) puppet = Ref<Puppet>(GetComponent<Puppet>());
}

void DeadBodyTint::OnActivate() {
    if (Puppet* p = puppet.Get()) subscriptions += p->OnKilled.Listen(this, &DeadBodyTint::HandleKilled);
}

void DeadBodyTint::HandleKilled() {
    // A second kill would otherwise record already tinted colours as the base and start the ease
    // again.
    if (elapsed_ >= 0) return;
    // Taken at the death, not at creation: weapons are put into the hands after the rig is made.
    scratch_.clear();
    GetEntity().GetComponentsInChildren<MeshRenderer>(scratch_, true);
    meshes_.clear();
    for (MeshRenderer* r : scratch_) meshes_.push_back({Ref<MeshRenderer>(r), r->color});
    elapsed_ = 0;
}

void DeadBodyTint::OnUpdate() {
    // Tested before the time is added, so the frame that passes the end still applies the full
    // tint; a zero duration gets it on the first update after the death.
    if (elapsed_ < 0 || elapsed_ > duration) return;
    elapsed_ += Time::RealFrameTime();
    Apply(Amount());
}

void DeadBodyTint::Apply(float amount) {
    for (const Mesh& m : meshes_) {
        if (MeshRenderer* r = m.renderer.Get()) r->color = Tinted(m.base, amount, brightness, saturation);
    }
}

} // namespace sb
