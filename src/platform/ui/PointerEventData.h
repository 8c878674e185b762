#pragma once
#include "platform/math/Math.h"

namespace sb {

class Entity;

// What the UI tells a handler about a pointer press or release.
struct PointerEventData {
    Vec2 position{0, 0};      // screen pixels, y up
    Entity* hit = nullptr;    // the element under the pointer now (null off every element)
    bool cancelled = false;   // an up that ends the press without a click
};

} // namespace sb
