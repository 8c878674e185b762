#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/math/Math.h"
#include "platform/ui/indicators/EdgeMarkerStyle.h"

#include <cstddef>
#include <vector>

namespace sb {

class Entity;
class Image;
class Transform;
class UiRect;

// Keeps a set of world targets and, while a target is outside the main camera's view, shows a
// marker for it at the edge of the screen, on the line from the screen's centre towards the
// target, turned to point at it. The main camera (MainWorldView) is the active camera tagged
// "MainCamera", else the first active one; with no camera nothing is shown.
//
// Lives on an entity with a Canvas. Markers are images under that entity, laid out in its canvas
// units and drawn by the UI renderer like any other; they never take the pointer, so whatever
// lies under the layer still gets presses. They are pooled: a removed target's marker serves the
// next target, and placing them allocates nothing. A target that is destroyed loses its marker
// at the next placement.
//
// Markers are placed once per frame by EdgeMarkerSystem, after the cameras have moved. UI images
// are drawn upright: the marker's turn is kept on its entity's Transform (rotation about +z, the
// sprite's up towards the target) and in MarkerOf().
class EdgeMarkers final : public Component {
public:
    // Style 0 is what a target gets when nobody asks for another; there is always at least one.
    std::vector<EdgeMarkerStyle> styles{EdgeMarkerStyle{}};

    void Reflect(Fields& f) override;

    // Starts marking `target` with `styles[style]`; a target already marked changes its style.
    // False, with a warning, for a style that does not exist.
    bool AddTarget(Transform& target, int style = 0);
    // Stops marking `target` and frees its marker; a target that is not marked is left alone.
    void RemoveTarget(const Transform& target);
    bool HasTarget(const Transform& target) const;
    size_t TargetCount() const { return targets_.size(); }

    struct MarkerState {
        Entity* entity = nullptr; // null: the target is not marked
        bool shown = false;
        Vec2 direction{0, 0};     // unit, on screen, from the centre towards the target
    };
    // The marker of `target` as the last placement left it.
    MarkerState MarkerOf(const Transform& target) const;

    // Shows, hides and places every marker for the current camera and screen.
    void PlaceMarkers();

protected:
    void OnCreate() override;
    void OnActivate() override;
    void OnDeactivate() override;

private:
    struct Marker {
        Ref<Entity> entity;
        Ref<UiRect> rect;
        Ref<Image> image;
    };
    struct Target {
        Ref<Transform> transform;
        int style = 0;
        Marker marker;
        bool shown = false;
        Vec2 direction{0, 0};
    };

    Marker TakeMarker();
    void ApplyStyle(Marker& marker, int style);
    void Release(size_t index);
    static void Show(Target& t, bool shown);
    const Target* Find(const Transform& target) const;

    std::vector<Target> targets_;
    std::vector<Marker> pool_; // markers not in use, kept with room for every marker there is
};

} // namespace sb
