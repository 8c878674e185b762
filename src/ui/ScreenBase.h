#pragma once
#include "platform/Component.h"
#include "ui/IScreen.h"

#include <any>

namespace sb {

// Base of every screen. Showing and hiding a screen are activating and deactivating its own
// entity, so OnActivate and OnDeactivate run on every show and hide: a screen that listens to
// events subscribes in OnActivate and unsubscribes in OnDeactivate, and hears nothing while hidden.
//
// Screen types are not registered as such; each concrete screen registers itself, and its
// template's entity is named exactly like the type, which is how the manager finds it.
class ScreenBase : public Component, public IScreen {
public:
    void Show() final;
    void Hide() final;
    // Does nothing here; screens that take data override it.
    void Initialize(const std::any& data) override;

protected:
    void OnActivate() override {}
    void OnDeactivate() override {}
};

} // namespace sb
