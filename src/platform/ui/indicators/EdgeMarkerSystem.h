#pragma once
#include "platform/EngineSystem.h"

#include <vector>

namespace sb {

class Engine;
class EdgeMarkers;

// Places the markers of every active EdgeMarkers once per frame, at the end of step 9: after the
// late updates, where the follow cameras move, and after the tweens, which ease a camera's zoom
// (the system makes sure the tween system is there before it, so it runs first), and before the
// frame is drawn. A placement made earlier would draw each marker where the camera was a frame
// ago.
class EdgeMarkerSystem final : public EngineSystem {
public:
    explicit EdgeMarkerSystem(Engine& engine);
    ~EdgeMarkerSystem() override;

    // The current engine's system, created on first use; Current() is null until then.
    static EdgeMarkerSystem& Get();
    static EdgeMarkerSystem* Current();

    void Add(EdgeMarkers& layer);
    void Remove(EdgeMarkers& layer);

    void AfterUpdates(float frameTime, float realFrameTime) override;

private:
    std::vector<EdgeMarkers*> layers_;
};

} // namespace sb
