#pragma once
#include "platform/math/Math.h"

namespace sb {

// What screen-space UI (the edge markers) needs of the view the world is seen through: where a
// world point falls on the screen. The renderer draws the UI, so the UI cannot reach the
// renderer's cameras; the render layer implements this (Camera) and installs the finder of the
// main one.
class IWorldView {
public:
    // x and y from 0 (left, bottom) to 1 (right, top) across a target of this aspect (width /
    // height), z the distance in front of the view (negative behind it). False, leaving `out`
    // alone, when the view cannot show anything.
    virtual bool WorldToViewport(Vec3 world, float aspect, Vec3& out) const = 0;
    // Whether a viewport point (as above) is inside what the view shows.
    virtual bool InView(Vec3 viewport) const = 0;

protected:
    ~IWorldView() = default;
};

// The view that decides what is on screen, as the render layer finds it.
class MainWorldView {
public:
    using Finder = const IWorldView* (*)();
    // Called once, from the render layer's start-up; null uninstalls.
    static void SetFinder(Finder finder);
    // Null when there is no view (no camera, or no render layer linked in).
    static const IWorldView* Find();
};

} // namespace sb
