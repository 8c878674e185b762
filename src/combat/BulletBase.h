#pragma once
#include "actor/DamageInfo.h"
#include "combat/IBullet.h"
#include "platform/Component.h"
#include "platform/Reflect.h"

namespace sb {

class BulletPool;

// A bullet: flies straight ahead in game time, moved directly rather than by physics, and meets
// things only through its trigger. It hurts what it touches on the damaged layers and stops on
// the destroying layers. It has no idea who fired it, so it hurts its own shooter too.
class BulletBase : public Component, public IBullet {
public:
    DamageInfo damageInfo;
    float speed = 0; // units per second of game time
    LayerMask damagedLayers;
    LayerMask destroyingLayers;

    void Reflect(Fields& f) override;

    Event<IBullet*>& OnDestroyed() override { return onDestroyed_; }
    void Dispose() override { Destroy(); }

    bool IsDamagedLayer(int layer) const { return damagedLayers.Contains(layer); }
    bool IsDestroyingLayer(int layer) const { return destroyingLayers.Contains(layer); }
    // Between its spawn and its destruction.
    bool InFlight() const { return inFlight_; }

    void OnTrigger(Collider& other) override;

protected:
    void OnUpdate() override;
    void Prewarm() override;
    void OnActivate() override;
    // Ends the flight once: a pooled bullet goes back to its pool, any other is destroyed; then
    // the shooter hears of it. Later calls in the same flight do nothing, so a bullet that hit
    // and is then disposed by its shooter is not handed back (or exploded) twice.
    virtual void Destroy();

private:
    friend class BulletPool;

    Event<IBullet*> onDestroyed_;
    bool inFlight_ = false;
    const BulletBase* poolKey_ = nullptr; // the template it was pooled under, if any
};

} // namespace sb
