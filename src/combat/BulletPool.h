#pragma once
#include "core/Singleton.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"

#include <cstddef>
#include <unordered_map>
#include <vector>

namespace sb {

class BulletBase;
class Scene;

// Bullets are spawned several times a second in a busy level, and cloning a template builds a
// whole entity tree. The pool keeps the bullets whose flight ended, deactivated, per template,
// and the next spawn of that template reactivates one of them in place. Pooled bullets live in
// the scene they were first spawned into and go with it; the pool drops their dead handles.
class BulletPool : public Singleton<BulletPool> {
public:
    // A bullet of `bulletTemplate` at the given placement, active and in flight.
    BulletBase& Spawn(const BulletBase& bulletTemplate, Vec3 position, Quat rotation);
    // Takes a bullet whose flight ended; it is deactivated until spawned again.
    void Release(BulletBase& bullet);
    // Makes `count` more bullets of `bulletTemplate` waiting in `scene`, each switched on and off
    // once at `position` before any frame runs with it (its first time out builds its physics
    // objects and listener lists), so spawning them in battle allocates nothing.
    void Prewarm(const BulletBase& bulletTemplate, size_t count, Scene& scene, Vec3 position);

    // Bullets ever cloned for `bulletTemplate`, and those waiting for reuse.
    size_t CreatedCount(const BulletBase& bulletTemplate) const;
    size_t FreeCount(const BulletBase& bulletTemplate) const;

private:
    struct Bin {
        std::vector<Ref<BulletBase>> free;
        size_t created = 0;
    };
    std::unordered_map<const BulletBase*, Bin> bins_;
};

} // namespace sb
