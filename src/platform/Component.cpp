/*
 * Passes enabling and routine requests to the running engine, and keeps the mask that tells it
 * which per-frame hooks to call.
 */
#include "platform/Component.h"

#include "platform/Engine.h"
#include "platform/Entity.h"

namespace sb {

namespace {
// Engine tests bit k for list k, so these positions must match HookList.
constexpr uint8_t UpdateBit = 1u << 0;
constexpr uint8_t PhysicsBit = 1u << 1;
constexpr uint8_t LateBit = 1u << 2;
} // namespace

Component::~Component() = default;

Transform& Component::GetTransform() const { return entity_->GetTransform(); }

bool Component::IsActiveAndEnabled() const { return enabled_ && entity_ && entity_->ActiveInHierarchy(); }

void Component::SetEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    // While the entity is inactive the stored flag is enough: ActivateEntity reads it later.
    if (!entity_ || !entity_->ActiveInHierarchy() || destroyed_) return;
    Engine& engine = Engine::Current();
    if (enabled) engine.ActivateComponent(*this);
    else engine.DeactivateComponent(*this);
}

// RunList checks the bit after the call, so an override that calls this base loses its hook too.
void Component::OnUpdate() { hookMask_ &= static_cast<uint8_t>(~UpdateBit); }
void Component::OnPhysicsStep() { hookMask_ &= static_cast<uint8_t>(~PhysicsBit); }
void Component::OnLateUpdate() { hookMask_ &= static_cast<uint8_t>(~LateBit); }

// The handle is also empty when the routine finishes without waiting.
RoutineHandle Component::StartRoutine(Routine routine) { return Engine::Current().StartRoutine(*this, std::move(routine)); }
void Component::StopRoutine(RoutineHandle handle) { Engine::Current().StopRoutine(handle); }
void Component::StopAllRoutines() { Engine::Current().StopRoutinesOf(*this); }

} // namespace sb
