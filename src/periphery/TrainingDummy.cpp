#include "periphery/TrainingDummy.h"

#include "actor/HealthComponent.h"
#include "actor/PuppetController.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

void TrainingDummy::Reflect(Fields& f) {
    f("health", health);
    f("puppetController", puppetController);
    f.RequireRef("health", health, "is required: the health whose death drops the dummy");
}

void TrainingDummy::OnActivate() {
    HealthComponent* h = health.Get();
    if (!h) return;
    subscriptions += h->OnDeathEvent().Listen([this](DamageInfo info) {
        if (PuppetController* p = puppetController.Get()) p->OnDeath(info, Vec3(0));
    });
}

SB_REGISTER_COMPONENT(TrainingDummy);

} // namespace sb
