#pragma once
#include <any>

namespace sb {

// A full-screen panel as the screen manager drives it. The manager calls Show() and then
// Initialize(data), so a screen may rely on its activation having run when its data arrives.
class IScreen {
public:
    virtual ~IScreen() = default;

    // The data the screen was shown with; empty when it was shown without any. Only the screen
    // itself knows what to expect in it (the result screen looks for a ResultScreenData).
    virtual void Initialize(const std::any& data) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

} // namespace sb
