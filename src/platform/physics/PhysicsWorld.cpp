/*
 * Owns one Bullet world and runs it for the engine, handing bodies, joints, colliders, contacts
 * and rays to parts of their own. Reconcile settles changes marked dirty on the shared core, and
 * it runs before a step, a cast or a reserve uses the world. A step then goes one way: engine
 * state into Bullet, the simulation, results back out, and contact callbacks last. The current
 * world sits in one file-level pointer, set by the constructor and cleared by the destructor.
 */
#include "platform/physics/PhysicsWorld.h"

#include "platform/Engine.h"
#include "platform/physics/BulletCore.h"
#include "platform/physics/PhysicsBodies.h"
#include "platform/physics/PhysicsColliders.h"
#include "platform/physics/PhysicsContacts.h"
#include "platform/physics/PhysicsRays.h"

namespace sb {

namespace {

PhysicsWorld* gWorld = nullptr;

// How long a body must be calm before it sleeps, in real seconds. Slow motion shrinks the step,
// so the threshold is rescaled every step to keep this in real time.
constexpr float SleepAfterRealSeconds = 1.0f;

Vec3 ProjectGravity(const Engine& engine) {
    const auto& g = engine.GetProject().gravity;
    return Vec3(g[0], g[1], g[2]);
}

} // namespace

// The core is built with gravity_, so gravity_ has to stay declared ahead of it in the class:
// members are initialised in declaration order.
PhysicsWorld::PhysicsWorld(Engine& engine)
    : engine_(engine), gravity_(ProjectGravity(engine)),
      core_(std::make_unique<BulletCore>(engine.GetProject(), gravity_)),
      colliders_(std::make_unique<PhysicsColliders>(*core_)), bodies_(std::make_unique<PhysicsBodies>(*core_)),
      contacts_(std::make_unique<PhysicsContacts>()), rays_(std::make_unique<PhysicsRays>(*core_)) {
    gWorld = this;
}

PhysicsWorld::~PhysicsWorld() {
    // Joints go first because a Bullet constraint refers to the bodies it links. These calls still
    // need core_, which is freed only after this destructor's body has run.
    bodies_->DropAllJoints();
    colliders_->ReleaseAll();
    bodies_->ReleaseAll();
    // If a later world has taken over the pointer, it must keep it.
    if (gWorld == this) gWorld = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() { return gWorld; }

PhysicsWorld& PhysicsWorld::Get() {
    if (!gWorld) {
        Engine& e = Engine::Current();
        // Constructing the system sets gWorld, which the return below relies on.
        e.AddSystem<PhysicsWorld>(e);
    }
    return *gWorld;
}

void PhysicsWorld::SetGravity(Vec3 g) {
    gravity_ = g;
    core_->world->setGravity(ToBt(g));
    // Bullet's own setGravity passes over sleeping bodies, so the settings are applied again here.
    // They read Gravity(), which is why gravity_ is stored first.
    bodies_->ApplyMotionSettings();
}

int PhysicsWorld::BodyCount() const { return bodies_->Count(); }
int PhysicsWorld::CollisionObjectCount() const { return core_->world->getNumCollisionObjects(); }

void PhysicsWorld::AddBody(RigidBody& b) { bodies_->Add(b); }
void PhysicsWorld::RemoveBody(RigidBody& b) { bodies_->Remove(b); }
void PhysicsWorld::ForgetBody(RigidBody& b) { bodies_->Forget(b); }
void PhysicsWorld::RefreshBody(RigidBody& b) { bodies_->Refresh(b); }
void PhysicsWorld::AddJoint(Joint& j) { bodies_->AddJoint(j); }
void PhysicsWorld::RemoveJoint(Joint& j) { bodies_->RemoveJoint(j); }
void PhysicsWorld::AddCollider(Collider& c) { colliders_->Add(c); }
void PhysicsWorld::ColliderChanged(Collider& c) { colliders_->Changed(c); }

void PhysicsWorld::RemoveCollider(Collider& c) {
    // Makes a second removal harmless, so ForgetCollider can follow an earlier RemoveCollider.
    if (!c.Binding().registered) return;
    colliders_->Remove(c);
    contacts_->Forget(c);
}

void PhysicsWorld::ForgetCollider(Collider& c) {
    RemoveCollider(c);
    colliders_->Forget(c);
}

// Colliders find their bodies first, then bodies rebuild the compounds that changed, then joints
// link the bodies that now exist. What the rebuild marks dirty on the way is settled by it.
void PhysicsWorld::Reconcile() {
    if (!core_->dirty) return;
    core_->dirty = false;
    colliders_->AttachAll();
    bodies_->RebuildDirty();
    bodies_->BuildMissingJoints();
    core_->dirty = false;
}

void ReserveBulletBlocks(); // BulletMemory.cpp

void PhysicsWorld::ReserveForPlay() {
    Reconcile(); // what joined since the last step counts
    ReserveBulletBlocks();
    core_->ReserveSolver();
}

void PhysicsWorld::PhysicsStep(float step) {
    Reconcile();
    bodies_->SyncBeforeStep(step);
    colliders_->SyncStandalones();
    const float nominal = engine_.GetProject().physicsStep > 0 ? engine_.GetProject().physicsStep : step;
    // Bullet counts calm time in simulated seconds. With a nominal step of 0.02 and a slowed step
    // of 0.01 the threshold is 0.5, which is 50 steps, still one real second. A project step of
    // zero or less gives a ratio of 1.
    gDeactivationTime = SleepAfterRealSeconds * step / nominal;
    bodies_->MarkSweepStarts();
    // Zero substeps makes Bullet advance once by exactly this step, with no leftover time carried
    // over or interpolated.
    core_->world->stepSimulation(step, 0, step);
    bodies_->ClampFastMotion();
    bodies_->SyncAfterStep();
    contacts_->Gather(*core_->dispatcher);
    contacts_->Deliver();
}

RaycastHits PhysicsWorld::RaycastAll(Vec3 origin, Vec3 direction, float distance, uint32_t layerMask,
                                     TriggerInteraction triggers) {
    Reconcile();
    return rays_->Cast(origin, direction, distance, distance, layerMask, triggers);
}

RaycastHits PhysicsWorld::RaycastAllWithin(Vec3 origin, Vec3 direction, float distance, float reach,
                                           uint32_t layerMask, TriggerInteraction triggers) {
    Reconcile();
    return rays_->Cast(origin, direction, distance, reach, layerMask, triggers);
}

} // namespace sb
