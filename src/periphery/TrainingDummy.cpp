/*
 * On activation it listens for the death of its health and passes the fatal damage on to the
 * puppet controller, with a zero vector beside it.
 */
#include "periphery/TrainingDummy.h"

#include "actor/HealthComponent.h"
#include "actor/PuppetController.h"
#include "core/NeededRef.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

void TrainingDummy::Reflect(Fields& f) {
    f("health", health);
    f("puppetController", puppetController);
    f.RequireRef("health", health, "is required: the health whose death drops the dummy");
    f.RequireRef("puppetController", puppetController, "is required: the ragdoll that drops");
}

void TrainingDummy::OnActivate() {
    HealthComponent* h = Needed(health, *this, "health");
    if (!h) return;
    subscriptions += h->OnDeathEvent().Listen([this](DamageInfo info) {
        // The puppet is looked up at the moment of death, not at activation, so a missing one does
        // not prevent the subscription.
        if (PuppetController* p = Needed(puppetController, *this, "puppetController")) p->OnDeath(info, Vec3(0));
    });
}

SB_REGISTER_COMPONENT(TrainingDummy);

} // namespace sb
