#pragma once
#include "platform/Ref.h"
#include "platform/physics/PhysicsTypes.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

class btCollisionDispatcher;

namespace sb {

class Collider;

// Which pairs of colliders touch, step by step, and the enter events delivered from them: read
// from Bullet's manifolds after the step, handed to game code afterwards, outside Bullet.
class PhysicsContacts {
public:
    PhysicsContacts();

    // Reads the manifolds of the step just taken and lists the pairs that are new since the last.
    void Gather(btCollisionDispatcher& dispatcher);
    // Calls OnCollision / OnTrigger for every new pair (see the contract in PhysicsWorld.h).
    void Deliver();
    // A collider left the world: whatever it touched before, touching it again is an enter, and
    // nothing gathered for it before it left is delivered, even if it is back before delivery.
    void Forget(const Collider& c);

private:
    using Key = std::pair<uint64_t, uint64_t>;
    // One overlapping point of a pair, as read from a manifold.
    struct Touch {
        Collider* a;
        Collider* b;
        ContactPoint point;
    };
    // What is sorted: the pair's key and where its point is. Sorting these small records by key
    // orders the points exactly as sorting the points themselves would (the sort only looks at
    // keys), for a fraction of the moves.
    struct Slot {
        Key key;
        uint32_t touch;
    };
    struct Enter {
        Ref<Collider> a;
        Ref<Collider> b;
        std::array<ContactPoint, Collision::MaxContacts> points;
        int count;
        bool trigger;
    };

    void Deliver(Collider& self, Collider& other, const Enter& e, bool selfIsA);

    std::vector<Touch> touches_;
    std::vector<Slot> current_;
    std::vector<Key> previous_;
    std::vector<Key> previousSwap_;
    std::vector<Enter> entered_;
};

} // namespace sb
