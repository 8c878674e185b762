#include "platform/Transform.h"

#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/Scene.h"

#include <algorithm>
#include <cstring>

namespace sb {

namespace {
// A zero scale cannot be undone, so its axis yields 0 instead of infinity: (2, 0, 4) gives (0.5,
// 0, 0.25).
Vec3 SafeInverse(Vec3 s) {
    return {s.x != 0 ? 1 / s.x : 0, s.y != 0 ? 1 / s.y : 0, s.z != 0 ? 1 / s.z : 0};
}
} // namespace

namespace {
// Whether a stored value is written with the very same bits: the world poses below still hold
// (an animator writes every bone each frame, most of them unchanged).
template <class T> bool SameBits(const T& a, const T& b) { return std::memcmp(&a, &b, sizeof(T)) == 0; }
} // namespace

// Every write counts as a change of this transform's own values (physics wakes a body written
// by game code, even with the placement it had); only a write of other bits makes world poses stale.
void Transform::SetLocalPosition(Vec3 p) {
    const bool same = SameBits(localPosition_, p);
    localPosition_ = p;
    Changed(same);
}
void Transform::SetLocalRotation(Quat q) {
    const Quat n = glm::normalize(q);
    const bool same = SameBits(localRotation_, n);
    localRotation_ = n;
    Changed(same);
}
void Transform::SetLocalScale(Vec3 s) {
    const bool same = SameBits(localScale_, s);
    localScale_ = s;
    Changed(same);
}
Vec3 Transform::LocalEulerAngles() const { return math::EulerAngles(localRotation_); }
void Transform::SetLocalEulerAngles(Vec3 degrees) { SetLocalRotation(math::Euler(degrees)); }

Transform* Transform::Parent() const {
    Entity* p = GetEntity().parent_;
    return p ? &p->GetTransform() : nullptr;
}

void Transform::MarkWorldStale() {
    if (worldStale_) return; // and so is everything below it
    worldStale_ = true;
    ++worldVersion_;
    for (const auto& child : GetEntity().children_) child->transform_->MarkWorldStale();
}

// One step down from the parent's accumulated pose (or from no placement at all at a root), in
// the order the walk from the root takes, so the bits are those of that walk.
void Transform::RefreshOne() const {
    const Entity* parent = GetEntity().parent_;
    WorldPose pose;
    if (parent) pose = parent->transform_->accumulated_;
    pose.position += pose.rotation * (pose.scale * localPosition_);
    pose.rotation = pose.rotation * localRotation_;
    pose.scale *= localScale_;
    accumulated_ = pose;
    worldStale_ = false;
    rotationPending_ = true; // normalized when read: most bones above a body are only built on
}

// The stale transforms on the way up end at a fresh ancestor or a root; they are refreshed top
// down. A chain deeper than the fixed list (no allocation) first refreshes from its stale top.
void Transform::RefreshWorld() const {
    // Most often only this one is stale (a body moved, a bone turned below fresh ones).
    if (const Entity* parent = GetEntity().parent_; !parent || !parent->transform_->worldStale_) {
        RefreshOne();
        return;
    }
    constexpr int MaxChain = 32;
    const Transform* chain[MaxChain];
    while (worldStale_) {
        int depth = 0;
        const Transform* top = this;
        for (;;) {
            chain[depth++] = top;
            const Entity* parent = top->GetEntity().parent_;
            if (!parent || !parent->transform_->worldStale_) break;
            top = parent->transform_;
            if (depth == MaxChain) {
                while (const Entity* up = top->GetEntity().parent_) {
                    if (!up->transform_->worldStale_) break;
                    top = up->transform_;
                }
                top->RefreshOne();
                depth = 0;
                break;
            }
        }
        for (int i = depth - 1; i >= 0; --i) chain[i]->RefreshOne();
    }
}

Transform::WorldPose Transform::World() const {
    if (worldStale_) RefreshWorld();
    if (rotationPending_) {
        worldRotation_ = glm::normalize(accumulated_.rotation);
        rotationPending_ = false;
    }
    return {accumulated_.position, worldRotation_, accumulated_.scale};
}

Vec3 Transform::Position() const { return Parent() ? World().position : localPosition_; }
Quat Transform::Rotation() const { return Parent() ? World().rotation : localRotation_; }
Vec3 Transform::WorldScale() const { return Parent() ? World().scale : localScale_; }

void Transform::SetPosition(Vec3 world) {
    const Transform* parent = Parent();
    SetLocalPosition(parent ? parent->InverseTransformPoint(world) : world);
}

void Transform::SetPositionAndRotation(Vec3 world, Quat rotation) {
    const Transform* parent = Parent();
    Vec3 position = world;
    Quat local;
    if (!parent) {
        local = glm::normalize(rotation);
    } else {
        const WorldPose p = parent->World();
        position = SafeInverse(p.scale) * (glm::inverse(p.rotation) * (world - p.position));
        local = glm::normalize(glm::inverse(p.rotation) * rotation);
    }
    const bool same = SameBits(localPosition_, position) && SameBits(localRotation_, local);
    localPosition_ = position;
    localRotation_ = local;
    Changed(same);
}

void Transform::SetRotation(Quat world) {
    const Transform* parent = Parent();
    SetLocalRotation(parent ? glm::inverse(parent->Rotation()) * world : world);
}

Vec3 Transform::EulerAngles() const { return math::EulerAngles(Rotation()); }
void Transform::SetEulerAngles(Vec3 degrees) { SetRotation(math::Euler(degrees)); }

Vec3 Transform::Forward() const { return Rotation() * Vec3(0, 0, 1); }
Vec3 Transform::Right() const { return Rotation() * Vec3(1, 0, 0); }
Vec3 Transform::Up() const { return Rotation() * Vec3(0, 1, 0); }

void Transform::SetForward(Vec3 forward) { SetRotation(math::LookRotation(forward, Vec3(0, 1, 0))); }
void Transform::SetRight(Vec3 right) { SetRotation(math::FromToRotation(Vec3(1, 0, 0), right)); }
void Transform::SetUp(Vec3 up) { SetRotation(math::FromToRotation(Vec3(0, 1, 0), up)); }

// The self variant turns the delta but does not scale it, so a length of 1 stays 1 world unit even
// when the scale is 2.
void Transform::Translate(Vec3 delta, Space space) {
    if (space == Space::Self) SetPosition(Position() + TransformDirection(delta));
    else SetPosition(Position() + delta);
}

void Transform::Rotate(Vec3 eulerDegrees, Space space) {
    Quat q = math::Euler(eulerDegrees);
    // Multiplying on the right turns about the transform's own axes; the world case multiplies on
    // the left.
    if (space == Space::Self) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * Rotation());
}

void Transform::Rotate(Vec3 axis, float degrees, Space space) {
    Quat q = math::AngleAxis(degrees, axis);
    if (space == Space::Self) SetLocalRotation(localRotation_ * q);
    else SetRotation(q * Rotation());
}

void Transform::LookAt(Vec3 worldTarget, Vec3 worldUp) {
    Vec3 dir = worldTarget - Position();
    // A target at our own position gives no direction, so the rotation is kept.
    if (math::SqrMagnitude(dir) > 0) SetRotation(math::LookRotation(dir, worldUp));
}

Vec3 Transform::TransformPoint(Vec3 local) const {
    const WorldPose w = World();
    return w.position + w.rotation * (w.scale * local);
}

Vec3 Transform::InverseTransformPoint(Vec3 world) const {
    const WorldPose w = World();
    return SafeInverse(w.scale) * (glm::inverse(w.rotation) * (world - w.position));
}

Vec3 Transform::TransformDirection(Vec3 local) const { return Rotation() * local; }
Vec3 Transform::InverseTransformDirection(Vec3 world) const { return glm::inverse(Rotation()) * world; }

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
    Entity& self = GetEntity();
    Entity* newParent = parent ? &parent->GetEntity() : nullptr;
    if (newParent == self.parent_) return;
    // A parent inside our own subtree would make a cycle; refuse it.
    for (Entity* e = newParent; e; e = e->parent_)
        if (e == &self) return;

    const Vec3 worldPos = Position();
    const Quat worldRot = Rotation();
    const Vec3 worldScale = WorldScale();

    std::unique_ptr<Entity> owned;
    if (self.parent_) {
        auto& siblings = self.parent_->children_;
        auto it = std::find_if(siblings.begin(), siblings.end(), [&](auto& p) { return p.get() == &self; });
        owned = std::move(*it);
        siblings.erase(it);
    } else if (self.scene_) {
        owned = self.scene_->ReleaseRoot(self);
    }
    if (!owned) return; // a loose entity not owned by anything cannot be re-homed

    Engine* engine = Engine::CurrentOrNull();
    Scene* targetScene = newParent ? newParent->scene_ : self.scene_;
    self.parent_ = newParent;
    MarkWorldStale();
    if (newParent) newParent->children_.push_back(std::move(owned));
    else targetScene->AdoptRoot(std::move(owned));
    if (engine && targetScene != self.scene_) engine->SetSceneRecursive(self, targetScene);

    if (worldPositionStays) {
        Vec3 parentScale = parent ? parent->WorldScale() : Vec3(1);
        SetLocalScale(SafeInverse(parentScale) * worldScale);
        SetRotation(worldRot);
        SetPosition(worldPos);
    }
    Changed();
    if (engine) engine->PropagateActive(self);
}

size_t Transform::ChildCount() const { return GetEntity().children_.size(); }
Transform& Transform::GetChild(size_t index) const { return GetEntity().children_.at(index)->GetTransform(); }

// Takes the first child with a matching name at each level and does not go back to try a later
// namesake. An empty path returns this transform, and a single trailing slash changes nothing.
Transform* Transform::Find(std::string_view path) const {
    const Transform* at = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view name = path.substr(0, slash);
        const Transform* next = nullptr;
        for (auto& child : at->GetEntity().children_) {
            if (child->Name() == name) {
                next = &child->GetTransform();
                break;
            }
        }
        if (!next) return nullptr;
        at = next;
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return const_cast<Transform*>(at);
}

int Transform::SiblingIndex() const {
    const Entity& self = GetEntity();
    const auto* list = self.parent_ ? &self.parent_->children_ : (self.scene_ ? &self.scene_->roots_ : nullptr);
    if (!list) return -1;
    for (size_t i = 0; i < list->size(); ++i)
        if ((*list)[i].get() == &self) return static_cast<int>(i);
    return -1;
}

void Transform::SetSiblingIndex(int index) {
    Entity& self = GetEntity();
    auto* list = self.parent_ ? &self.parent_->children_ : (self.scene_ ? &self.scene_->roots_ : nullptr);
    if (!list) return;
    int from = SiblingIndex();
    if (from < 0) return;
    // The target counts positions after the removal: moving A in [A, B, C, D] to 2 gives [B, C, A,
    // D]. Out-of-range values land at the nearest end, so 99 becomes 3 here.
    int to = std::clamp(index, 0, static_cast<int>(list->size()) - 1);
    auto owned = std::move((*list)[static_cast<size_t>(from)]);
    list->erase(list->begin() + from);
    list->insert(list->begin() + to, std::move(owned));
}

Transform& Transform::Root() {
    Entity* e = &GetEntity();
    while (e->parent_) e = e->parent_;
    return e->GetTransform();
}

} // namespace sb
