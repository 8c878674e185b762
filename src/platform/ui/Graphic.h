#pragma once
#include "platform/Component.h"
#include "platform/math/Math.h"

namespace sb {

// Something a canvas draws: an image or a text. A graphic with `raycastTarget` set is what the
// pointer can hit; the hit then travels up the tree to whoever handles it.
class Graphic : public Component {
public:
    Color color{1, 1, 1, 1};
    bool raycastTarget = true;
};

} // namespace sb
