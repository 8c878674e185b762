/*
 * Turns the overlapping contact points Bullet holds after a step into one-time enter events for
 * game code. Gather reduces them to pairs of colliders keyed by ordered ids and compares these
 * with the pairs of the step before; a pair that was absent then becomes an Enter. Deliver later
 * reports each Enter to both sides, on the collider's own entity and on its body's. Gather clears
 * undelivered enters, so Deliver has to run between two Gathers. Forget edits both the remembered
 * pairs and the waiting enters, and may be called from within a handler.
 */
#include "platform/physics/PhysicsContacts.h"

#include "platform/physics/BulletCore.h"
#include "platform/physics/PhysicsBinding.h"

#include <algorithm>

namespace sb {

PhysicsContacts::PhysicsContacts() {
    touches_.reserve(256);
    current_.reserve(256);
    previous_.reserve(256);
    previousSwap_.reserve(256);
    entered_.reserve(64);
}

void PhysicsContacts::Gather(btCollisionDispatcher& dispatcher) {
    touches_.clear();
    current_.clear();
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
        btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
        const int n = m->getNumContacts();
        for (int k = 0; k < n; ++k) {
            const btManifoldPoint& p = m->getContactPoint(k);
            if (p.getDistance() >= 0) continue; // touching only counts once they overlap
            Collider* a = ColliderOf(m->getBody0(), p.m_index0);
            Collider* b = ColliderOf(m->getBody1(), p.m_index1);
            if (!a || !b || a == b) continue;
            Vec3 normalOnA = FromBt(p.m_normalWorldOnB); // from b towards a
            Vec3 point = FromBt(p.getPositionWorldOnB());
            // The lower id goes first, so a pair has one key whichever way round Bullet holds it.
            // With ids 7 and 3 the two swap, the normal is negated to keep pointing from b to a,
            // and the point is taken from the other surface, so it still lies on b.
            if (Id(a) > Id(b)) {
                std::swap(a, b);
                normalOnA = -normalOnA;
                point = FromBt(p.getPositionWorldOnA());
            }
            current_.push_back(Slot{{Id(a), Id(b)}, static_cast<uint32_t>(touches_.size())});
            touches_.push_back(Touch{a, b, ContactPoint{point, normalOnA, p.getDistance()}});
        }
    }
    // The points of one pair (several manifolds, several points) go into one record, pairs in
    // key order.
    std::sort(current_.begin(), current_.end(), [](const Slot& x, const Slot& y) { return x.key < y.key; });

    // Both lists are in key order: one walk along the last step's pairs finds which are new.
    entered_.clear();
    previousSwap_.clear();
    size_t before = 0;
    for (size_t i = 0; i < current_.size();) {
        const Key key = current_[i].key;
        size_t end = i + 1;
        while (end < current_.size() && current_[end].key == key) ++end;
        previousSwap_.push_back(key);
        while (before < previous_.size() && previous_[before] < key) ++before;
        // With previous (1,2), (3,4) and current (1,2), (2,5), the first pair is found again,
        // while (2,5) stops the walk at (3,4) and is entered.
        if (before == previous_.size() || previous_[before] != key) {
            const Touch& first = touches_[current_[i].touch];
            Enter& e = entered_.emplace_back(Enter{Ref<Collider>(first.a), Ref<Collider>(first.b), {}, 0,
                                                  first.a->IsTrigger() || first.b->IsTrigger()});
            // Points beyond MaxContacts are dropped, without choosing the deepest.
            for (size_t j = i; j < end && e.count < Collision::MaxContacts; ++j)
                e.points[static_cast<size_t>(e.count++)] = touches_[current_[j].touch].point;
        }
        i = end;
    }
    // The swap keeps both allocations; the old list is cleared by the next Gather.
    previous_.swap(previousSwap_);
}

void PhysicsContacts::Forget(const Collider& c) {
    const uint64_t id = Id(&c);
    // Erasing keeps the rest in key order, which Gather's walk relies on.
    std::erase_if(previous_, [id](const Key& k) { return k.first == id || k.second == id; });
    // Only non-empty while contacts are being delivered: a handler took this collider away.
    for (Enter& e : entered_)
        if (e.a.Get() == &c || e.b.Get() == &c) e.a = e.b = nullptr;
}

// Handlers may add enters' colliders to the world, take them away or cast rays (see the contract
// in PhysicsWorld.h); none of that touches this list, which is walked by index and cleared after.
void PhysicsContacts::Deliver() {
    for (size_t i = 0; i < entered_.size(); ++i) {
        const Enter& e = entered_[i];
        if (Collider* a = e.a.Get(); a && e.b.Get()) Deliver(*a, *e.b.Get(), e, true);
        // Both refs are read again, because a handler of the first side may have emptied them
        // through Forget.
        if (Collider* b = e.b.Get(); b && e.a.Get()) Deliver(*b, *e.a.Get(), e, false);
    }
    entered_.clear();
}

namespace {
bool Receives(const Component& c) { return c.IsActiveAndEnabled() && !c.GetEntity().IsDestroying(); }

template <class F>
void ForEachReceiver(Entity& e, F&& f) {
    for (size_t i = 0; i < e.ComponentCount(); ++i) {
        Component& c = e.ComponentAt(i);
        if (Receives(c)) f(c);
    }
}

Vec3 StepStartVelocity(const Collider& c) {
    const RigidBody* b = c.AttachedBody();
    return b ? b->Binding().stepStartVelocity : Vec3(0);
}
} // namespace

void PhysicsContacts::Deliver(Collider& self, Collider& other, const Enter& e, bool selfIsA) {
    if (!Receives(self) || !other.IsActiveAndEnabled()) return;
    Entity& own = self.GetEntity();
    Entity* bodyEntity = self.AttachedBody() ? &self.AttachedBody()->GetEntity() : nullptr;
    // A body on the collider's own entity is left out here, or its components would be called
    // twice.
    if (bodyEntity == &own) bodyEntity = nullptr;

    if (e.trigger) {
        ForEachReceiver(own, [&](Component& c) { c.OnTrigger(other); });
        if (bodyEntity) ForEachReceiver(*bodyEntity, [&](Component& c) { c.OnTrigger(other); });
        return;
    }
    Collision col;
    col.collider = &other;
    col.body = other.AttachedBody();
    col.entity = &other.GetEntity();
    // Seen from self: if self moves at 3 along x towards a resting other, this is -3 along x.
    col.relativeVelocity = StepStartVelocity(other) - StepStartVelocity(self);
    col.contactCount = e.count;
    for (int i = 0; i < e.count; ++i) {
        ContactPoint& p = col.contacts[static_cast<size_t>(i)];
        p = e.points[static_cast<size_t>(i)];
        // Stored normals point towards a, so b's copy is negated and each side gets normals
        // pointing towards itself.
        if (!selfIsA) p.normal = -p.normal;
    }
    ForEachReceiver(own, [&](Component& c) { c.OnCollision(col); });
    if (bodyEntity) ForEachReceiver(*bodyEntity, [&](Component& c) { c.OnCollision(col); });
}

} // namespace sb
