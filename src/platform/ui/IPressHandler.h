#pragma once
#include "platform/ui/PointerEventData.h"

namespace sb {

// Implemented by components that want the pointer going down on their UI element (or on an
// element below them that nothing else handles).
class IPressHandler {
public:
    virtual ~IPressHandler() = default;
    virtual void OnPointerDown(const PointerEventData& data) = 0;
};

} // namespace sb
