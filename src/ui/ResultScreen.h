#pragma once
#include "platform/Ref.h"
#include "platform/ui/Text.h"
#include "ui/ScreenBase.h"

namespace sb {

// The end-of-level screen: its header tells a win from a loss; its button sends "Result/Next".
class ResultScreen final : public ScreenBase {
public:
    static constexpr const char* WinText = "You win!";
    static constexpr const char* LoseText = "Game Over";

    void Reflect(Fields& f) override;

    Ref<Text> resultHeaderText;

    // Expects a ResultScreenData. Anything else (the game always passes one) leaves the header
    // as it is rather than guessing at an outcome.
    void Initialize(const std::any& data) override;
};

} // namespace sb
