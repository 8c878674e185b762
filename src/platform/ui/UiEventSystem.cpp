#include "platform/ui/UiEventSystem.h"

#include "platform/Engine.h"
#include "platform/Entity.h"
#include "platform/input/PointerInput.h"
#include "platform/ui/Button.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Graphic.h"
#include "platform/ui/IPressHandler.h"
#include "platform/ui/IReleaseHandler.h"
#include "platform/ui/UiRect.h"

#include <algorithm>

namespace sb {

namespace {
UiEventSystem* gUi = nullptr;

bool IsHitTarget(const Entity& e, Vec2 p) {
    const UiRect* rect = e.GetComponent<UiRect>();
    if (!rect) return false;
    bool target = false;
    for (size_t i = 0; i < e.ComponentCount() && !target; ++i) {
        const auto* g = dynamic_cast<const Graphic*>(&e.ComponentAt(i));
        target = g && g->raycastTarget && g->IsActiveAndEnabled();
    }
    return target && rect->ScreenRect().Contains(p);
}

bool HasHandler(const Entity& e) {
    for (size_t i = 0; i < e.ComponentCount(); ++i) {
        const Component& c = e.ComponentAt(i);
        if ((dynamic_cast<const IPressHandler*>(&c) || dynamic_cast<const IReleaseHandler*>(&c)) &&
            c.IsActiveAndEnabled())
            return true;
    }
    return false;
}

// Calls `call` on every handler of type T on `e`. The list is taken first, and each handler is
// checked again just before its turn: an earlier one may have disabled it. Nothing is freed
// before the end of the frame, so the pointers stay valid through the delivery.
template <class T, class F>
void DeliverTo(Entity& e, std::vector<T*>& scratch, F call) {
    const size_t from = scratch.size(); // safe even if a delivery ever nests
    e.GetComponents<T>(scratch);
    for (size_t i = from; i < scratch.size(); ++i) {
        T* h = scratch[i];
        if (auto* c = dynamic_cast<Component*>(h); c && c->IsActiveAndEnabled()) call(*h);
    }
    scratch.resize(from);
}
} // namespace

UiEventSystem::UiEventSystem(Engine&) {
    canvases_.reserve(32);
    sorted_.reserve(32);
    downs_.reserve(16);
    ups_.reserve(16);
    buttons_.reserve(16);
    gUi = this;
}

UiEventSystem::~UiEventSystem() {
    if (gUi == this) gUi = nullptr;
}

UiEventSystem* UiEventSystem::Current() { return gUi; }

UiEventSystem& UiEventSystem::Get() {
    if (!gUi) {
        Engine& e = Engine::Current();
        e.AddSystem<UiEventSystem>(e);
    }
    return *gUi;
}

uint64_t UiEventSystem::AddCanvas(Canvas& canvas) {
    if (std::find(canvases_.begin(), canvases_.end(), &canvas) == canvases_.end()) canvases_.push_back(&canvas);
    return ++nextSequence_;
}

void UiEventSystem::RemoveCanvas(Canvas& canvas) { std::erase(canvases_, &canvas); }

void UiEventSystem::UiInput() {
    const PointerInput* input = PointerInput::Current();
    if (!input) return;
    for (const PointerInput::Transition& t : input->FrameTransitions()) {
        if (t.kind == PointerInput::Transition::Kind::Down) Down(t.position);
        else Up(t.position, t.cancelled);
    }
}

Entity* UiEventSystem::Raycast(Vec2 screenPoint) {
    sorted_.assign(canvases_.begin(), canvases_.end());
    std::sort(sorted_.begin(), sorted_.end(), [](const Canvas* a, const Canvas* b) {
        if (a->sortingOrder != b->sortingOrder) return a->sortingOrder > b->sortingOrder;
        return a->ActivationSequence() > b->ActivationSequence();
    });
    for (Canvas* c : sorted_) {
        if (!c->IsActiveAndEnabled()) continue;
        if (Entity* hit = HitInTree(c->GetEntity(), screenPoint, true)) return hit;
    }
    return nullptr;
}

// Reverse draw order: the last child drawn is tested first, and a parent after its children.
Entity* UiEventSystem::HitInTree(Entity& e, Vec2 p, bool canvasRoot) const {
    if (!e.ActiveInHierarchy()) return nullptr;
    if (!canvasRoot && e.GetComponent<Canvas>()) return nullptr; // a root of its own
    for (size_t i = e.ChildCount(); i-- > 0;) {
        if (Entity* hit = HitInTree(e.Child(i), p, false)) return hit;
    }
    return IsHitTarget(e, p) ? &e : nullptr;
}

Entity* UiEventSystem::PressReceiver(Entity* hit) {
    for (Entity* e = hit; e; e = e->Parent())
        if (HasHandler(*e)) return e;
    return nullptr;
}

void UiEventSystem::Down(Vec2 position) {
    // The pointer alternates down and up, but a system created mid-press (the first canvas came
    // up while a finger was on the screen) may see an up first; a second down is never stacked.
    if (pressing_) return;
    Entity* hit = Raycast(position);
    Entity* receiver = PressReceiver(hit);
    pressing_ = true;
    pressed_ = receiver;
    if (!receiver) return;
    const PointerEventData data{position, hit, false};
    DeliverTo(*receiver, downs_, [&](IPressHandler& h) { h.OnPointerDown(data); });
}

void UiEventSystem::Up(Vec2 position, bool cancelled) {
    if (!pressing_) return;
    pressing_ = false;
    Entity* receiver = pressed_.Get();
    pressed_ = nullptr;
    if (!receiver) return; // pressed on nothing, or the receiver is gone
    // Both looked up before any handler runs, so what a handler changes cannot move the release.
    Entity* hit = Raycast(position);
    const bool click = !cancelled && PressReceiver(hit) == receiver;
    const PointerEventData data{position, hit, cancelled};
    DeliverTo(*receiver, ups_, [&](IReleaseHandler& h) { h.OnPointerUp(data); });
    if (click) DeliverTo(*receiver, buttons_, [](Button& b) { b.Click(); });
}

} // namespace sb
