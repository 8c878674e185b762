#pragma once

namespace sb {

// An object driven by CustomUpdater once per frame, with scaled or real elapsed seconds
// depending on the list it registered in.
class ICustomUpdate {
public:
    virtual ~ICustomUpdate() = default;
    virtual void CustomUpdate(float deltaTime) = 0;
};

} // namespace sb
