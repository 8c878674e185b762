#pragma once
#include <cstddef>
#include <vector>

namespace sb {

class Camera;
class Light;
class MeshRenderer;
class LineRenderer;
class SpriteRenderer;
class SpriteMask;

// A component's place in one of the registry's lists (-1: not in it).
struct RenderListSlot {
    int index = -1;
};

// An ordered list of pointers whose members know their own index, so joining and leaving cost no
// search. Order is kept on removal: transparent things draw in the order they were activated.
template <class T>
class RenderList {
public:
    void Add(T& item) {
        if (item.renderSlot_.index >= 0) return;
        item.renderSlot_.index = static_cast<int>(items_.size());
        items_.push_back(&item);
    }
    void Remove(T& item) {
        const int i = item.renderSlot_.index;
        if (i < 0) return;
        items_.erase(items_.begin() + i);
        for (size_t k = static_cast<size_t>(i); k < items_.size(); ++k) items_[k]->renderSlot_.index = static_cast<int>(k);
        item.renderSlot_.index = -1;
    }
    const std::vector<T*>& Items() const { return items_; }
    // Room for `count` more than are in the list now.
    void ReserveMore(size_t count) { items_.reserve(items_.size() + count); }
    size_t Size() const { return items_.size(); }

private:
    std::vector<T*> items_;
};

// Everything that can be drawn, gathered as it activates and dropped as it deactivates, so a frame
// walks these lists and never the scene. It exists whether or not a renderer does: headless runs
// keep the lists (they cost a push per activation) and nobody reads them.
struct RenderRegistry {
    RenderList<Camera> cameras;
    RenderList<Light> lights;
    RenderList<MeshRenderer> meshes;
    RenderList<LineRenderer> lines;
    RenderList<SpriteRenderer> sprites;
    RenderList<SpriteMask> masks;

    static RenderRegistry& Get();
};

} // namespace sb
