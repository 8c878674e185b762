#pragma once
#include "platform/ui/PointerEventData.h"

namespace sb {

// Implemented by components that want the end of a press that began on their element; it arrives
// wherever the pointer is by then, and also when the press is cancelled.
class IReleaseHandler {
public:
    virtual ~IReleaseHandler() = default;
    virtual void OnPointerUp(const PointerEventData& data) = 0;
};

} // namespace sb
