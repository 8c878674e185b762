#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/ui/Button.h"

#include <string>

namespace sb {

// Sends `_key` on the event bus each time `_button` is clicked, while this listener is active.
// The UI never calls game logic itself; the logic listens for the key.
class ButtonClickListener : public Component {
public:
    void Reflect(Fields& f) override;

    std::string _key;
    Ref<Button> _button;

    void OnButtonClicked();

protected:
    void OnActivate() override;
};

} // namespace sb
