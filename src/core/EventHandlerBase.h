#pragma once
#include "core/IEventHandler.h"
#include "platform/Component.h"

namespace sb {

// A component that receives bus events. It adds nothing to the interface; it exists so that a
// designer-facing handler can be one class instead of a component plus an interface.
// Abstract, so it is not registered as a component type of its own.
class EventHandlerBase : public Component, public IEventHandler {
public:
    void OnEvent(std::string_view eventKey, std::span<const std::any> pars) override = 0;
};

} // namespace sb
