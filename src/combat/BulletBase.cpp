#include "combat/BulletBase.h"

#include "actor/IDamagedObject.h"
#include "combat/BulletPool.h"
#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Time.h"
#include "platform/Transform.h"
#include "platform/TypeRegistry.h"
#include "platform/physics/Collider.h"

namespace sb {

SB_REGISTER_COMPONENT(BulletBase);

void BulletBase::Reflect(Fields& f) {
    f("damageInfo", damageInfo);
    f("speed", speed);
    f("damagedLayers", damagedLayers);
    f("destroyingLayers", destroyingLayers);
}

// The shooter listens to each flight's end: room for it (and one more) with the bullet.
void BulletBase::Prewarm() { onDestroyed_.Reserve(2); }

void BulletBase::OnActivate() { inFlight_ = true; }

void BulletBase::OnUpdate() {
    Transform& t = GetTransform();
    t.SetPosition(t.Position() + t.Forward() * (Time::FrameTime() * speed));
}

void BulletBase::OnTrigger(Collider& other) {
    if (!inFlight_) return;
    Entity& entity = other.GetEntity();
    const int layer = entity.Layer();
    // A layer in both lists counts as damaged.
    if (IsDamagedLayer(layer)) {
        IDamagedObject* victim = entity.GetComponentInParent<IDamagedObject>();
        if (!victim) return; // nothing to hurt there: fly on
        damageInfo.Direction = glm::normalize(GetTransform().Forward());
        victim->Damage(damageInfo);
        Destroy();
    } else if (IsDestroyingLayer(layer)) {
        Destroy();
    }
}

void BulletBase::Destroy() {
    if (!inFlight_) return;
    inFlight_ = false;
    if (poolKey_) BulletPool::Instance().Release(*this);
    else sb::Destroy(GetEntity());
    onDestroyed_.Raise(this);
    // Whoever listened to this flight has heard its end; a reused bullet's next flight must not
    // report to the previous shooter.
    if (poolKey_) onDestroyed_.Clear();
}

} // namespace sb
