#pragma once
#include "platform/Ref.h"
#include "platform/ui/Button.h"
#include "ui/ScreenBase.h"

namespace sb {

// The start menu. Its start button carries a ButtonClickListener that sends "Menu/StartGame";
// the screen itself only holds the button for layout and tests.
class MainMenuScreen final : public ScreenBase {
public:
    void Reflect(Fields& f) override;

    Ref<Button> startButton;
};

} // namespace sb
