#include "combat/BulletPool.h"

#include "combat/BulletBase.h"
#include "platform/Assets.h"
#include "platform/Entity.h"
#include "platform/Scene.h"
#include "platform/Transform.h"

namespace sb {

BulletBase& BulletPool::Spawn(const BulletBase& bulletTemplate, Vec3 position, Quat rotation) {
    Bin& bin = bins_[&bulletTemplate];
    while (!bin.free.empty()) {
        BulletBase* bullet = bin.free.back().Get();
        // Popped before the check, so dead handles leave the bin and the loop ends. With one live
        // bullet under one dead handle, the second pass reuses the live one and created stays
        // unchanged.
        bin.free.pop_back();
        // Gone with its scene (a level unloaded), or destroyed from outside meanwhile.
        if (!bullet || bullet->GetEntity().IsDestroying()) continue;
        Entity& e = bullet->GetEntity();
        // Moved while still inactive, so it is never active where its last flight ended.
        e.GetTransform().SetPositionAndRotation(position, rotation);
        e.SetActive(true);
        return *bullet;
    }
    Entity& e = Instantiate(bulletTemplate.GetEntity(), position, rotation);
    BulletBase* bullet = e.GetComponent<BulletBase>();
    bullet->poolKey_ = &bulletTemplate;
    ++bin.created;
    return *bullet;
}

void BulletPool::Prewarm(const BulletBase& bulletTemplate, size_t count, Scene& scene, Vec3 position) {
    Bin& bin = bins_[&bulletTemplate];
    // Bullets of a level that has gone are dropped first, so the list holds only live ones.
    std::erase_if(bin.free, [](const Ref<BulletBase>& b) { return !b.Get() || b->GetEntity().IsDestroying(); });
    bin.free.reserve(bin.free.size() + count);
    for (size_t i = 0; i < count; ++i) {
        Entity& e = Instantiate(bulletTemplate.GetEntity(), position, Quat(1, 0, 0, 0), scene);
        BulletBase* bullet = e.GetComponent<BulletBase>();
        bullet->poolKey_ = &bulletTemplate;
        ++bin.created;
        // Out and back at once: no frame sees it in flight, and it hits nothing.
        e.SetActive(false);
        bullet->inFlight_ = false;
        bin.free.push_back(Ref<BulletBase>(*bullet));
    }
}

void BulletPool::Release(BulletBase& bullet) {
    bullet.GetEntity().SetActive(false);
    bins_[bullet.poolKey_].free.push_back(Ref<BulletBase>(bullet));
}

size_t BulletPool::CreatedCount(const BulletBase& bulletTemplate) const {
    auto it = bins_.find(&bulletTemplate);
    return it == bins_.end() ? 0 : it->second.created;
}

size_t BulletPool::FreeCount(const BulletBase& bulletTemplate) const {
    auto it = bins_.find(&bulletTemplate);
    return it == bins_.end() ? 0 : it->second.free.size();
}

} // namespace sb
