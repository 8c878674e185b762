#pragma once
#include "platform/Ref.h"
#include "platform/ui/Text.h"
#include "ui/ScreenBase.h"

namespace sb {

// The end-of-level screen: its header tells a win from a loss; its button sends "Result/Next",
// which plays the next level after a win and the same one again after a loss, so its label
// says which. Below the header: the level's number, the time it took and the enemies cut.
class ResultScreen final : public ScreenBase {
public:
    static constexpr const char* WinText = "You win!";
    static constexpr const char* LoseText = "Game Over";
    static constexpr const char* NextWinLabel = "Next";
    static constexpr const char* NextLoseLabel = "Retry";

    void Reflect(Fields& f) override;

    Ref<Text> resultHeaderText;
    // Optional: a layout may leave any of them out.
    Ref<Text> nextButtonLabel;
    Ref<Text> levelText;
    Ref<Text> timeText;
    Ref<Text> killsText;

    // Expects a ResultScreenData. Anything else (the game always passes one) leaves the header
    // as it is rather than guessing at an outcome.
    void Initialize(const std::any& data) override;
};

} // namespace sb
