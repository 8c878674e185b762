#pragma once
#include "platform/Engine.h"
#include "platform/input/Pointer.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/IPressHandler.h"
#include "platform/ui/IReleaseHandler.h"
#include "platform/ui/Image.h"
#include "platform/ui/UiRect.h"

#include <string>
#include <vector>

namespace sb::test {

// Builds UI trees in code the way a screen file would lay them out.
struct Layout {
    Vec2 anchorMin{0.5f, 0.5f};
    Vec2 anchorMax{0.5f, 0.5f};
    Vec2 pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
};

// Whole parent.
inline constexpr Layout Stretch{{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}};
// A box with its lower-left corner at `min` (canvas units, point anchor at the parent's corner).
inline Layout Box(Vec2 min, Vec2 size) { return Layout{{0, 0}, {0, 0}, {0, 0}, min, size}; }

inline Entity& MakeCanvas(Engine& engine, const std::string& name, int sortingOrder = 0) {
    Entity& e = engine.CreateEntity(name);
    e.AddComponent<Canvas>().sortingOrder = sortingOrder;
    return e;
}

inline Entity& MakeElement(Engine& engine, Entity& parent, const std::string& name, const Layout& l,
                           bool image = true) {
    Entity& e = engine.CreateEntity(name);
    e.GetTransform().SetParent(&parent.GetTransform(), false);
    auto& r = e.AddComponent<UiRect>();
    r.anchorMin = l.anchorMin;
    r.anchorMax = l.anchorMax;
    r.pivot = l.pivot;
    r.anchoredPosition = l.anchoredPosition;
    r.sizeDelta = l.sizeDelta;
    if (image) e.AddComponent<Image>();
    return e;
}

// Writes "<entity>:down", "<entity>:up" or "<entity>:cancel" for every notification it receives.
struct PointerRecorder : Component, IPressHandler, IReleaseHandler {
    explicit PointerRecorder(std::vector<std::string>& l) : log(&l) {}
    void OnPointerDown(const PointerEventData&) override { log->push_back(GetEntity().Name() + ":down"); }
    void OnPointerUp(const PointerEventData& d) override {
        log->push_back(GetEntity().Name() + (d.cancelled ? ":cancel" : ":up"));
    }
    std::vector<std::string>* log;
};

// A finger touching and lifting, one frame each.
inline void Tap(Engine& engine, Vec2 at) {
    Pointer::Press(at);
    engine.Step();
    Pointer::Release();
    engine.Step();
}

} // namespace sb::test
