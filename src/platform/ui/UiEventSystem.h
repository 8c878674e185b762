#pragma once
#include "platform/EngineSystem.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"
#include "platform/ui/PointerEventData.h"

#include <cstdint>
#include <vector>

namespace sb {

class Button;
class Canvas;
class Engine;
class Entity;
class IPressHandler;
class IReleaseHandler;

// Turns the frame's pointer presses and releases into UI notifications, at the frame's UI input
// step. Created on first use by the first canvas that activates.
//
// - Down: the topmost hit-testable element under the pointer is found (canvases from the highest
//   sortingOrder down; inside a canvas, later siblings and children over earlier ones and over
//   their parent). From it the press travels up the tree to the first entity with an active,
//   enabled component that handles pointer down or up (a Button does both); every such handler
//   on that entity gets OnPointerDown. That entity is the press receiver.
// - Up: the press receiver's up handlers get OnPointerUp wherever the pointer is by then, also
//   when the press was cancelled. Then, unless cancelled, a release whose own receiver (found the
//   same way from the element under the pointer) is the press receiver clicks its buttons.
// Only active, enabled graphics with raycastTarget on enabled canvases can be hit. A canvas
// nested in another one is a root of its own, sorted by its own sortingOrder.
class UiEventSystem final : public EngineSystem {
public:
    explicit UiEventSystem(Engine& engine);
    ~UiEventSystem() override;

    static UiEventSystem& Get();
    static UiEventSystem* Current();

    // Called by canvases on activation and deactivation; returns the activation's sequence
    // number, which orders canvases of equal sortingOrder.
    uint64_t AddCanvas(Canvas& canvas);
    void RemoveCanvas(Canvas& canvas);

    void UiInput() override;

    // The topmost hit-testable element under a point in screen pixels, or null.
    Entity* Raycast(Vec2 screenPoint);
    // The entity a press on `hit` goes to: `hit` or the nearest entity above it with a handler.
    static Entity* PressReceiver(Entity* hit);
    // The receiver of the press in progress (null when none, or when it is gone).
    Entity* PressedEntity() const { return pressing_ ? pressed_.Get() : nullptr; }

private:
    void Down(Vec2 position);
    void Up(Vec2 position, bool cancelled);
    Entity* HitInTree(Entity& e, Vec2 p, bool canvasRoot) const;

    std::vector<Canvas*> canvases_;
    std::vector<Canvas*> sorted_; // scratch for Raycast
    std::vector<IPressHandler*> downs_;
    std::vector<IReleaseHandler*> ups_;
    std::vector<Button*> buttons_;
    uint64_t nextSequence_ = 0;
    bool pressing_ = false;
    Ref<Entity> pressed_;
};

} // namespace sb
