#pragma once
#include <any>
#include <span>
#include <string_view>

namespace sb {

// Receiver of keys sent over the global event bus. Handlers branch on the key; the arguments are
// whatever the sender passed (every sender in the game passes none).
class IEventHandler {
public:
    virtual ~IEventHandler() = default;
    virtual void OnEvent(std::string_view eventKey, std::span<const std::any> pars) = 0;
};

} // namespace sb
