#pragma once
#include "platform/Ref.h"
#include "platform/ui/Text.h"
#include "ui/GradeMarks.h"
#include "ui/ScreenBase.h"

namespace sb {

// The end-of-level screen: its header tells a win from a loss; its button sends "Result/Next",
// which plays the next level after a win and the same one again after a loss, so its label
// says which. Below the header: the level's number, the battle's time and the enemies cut; after
// a win the three marks of the grade (won, under the par time, every dash cut an enemy), each
// with its caption, "New best!" when the win beat the level's record, and the best time.
class ResultScreen final : public ScreenBase {
public:
    static constexpr const char* WinText = "You win!";
    static constexpr const char* LoseText = "Game Over";
    static constexpr const char* NextWinLabel = "Next";
    static constexpr const char* NextLoseLabel = "Retry";
    static constexpr const char* ParPrefix = "Under ";
    static constexpr const char* BestPrefix = "Best ";

    void Reflect(Fields& f) override;

    Ref<Text> resultHeaderText;
    // Optional: a layout may leave any of them out.
    Ref<Text> nextButtonLabel;
    Ref<Text> levelText;
    Ref<Text> timeText;
    Ref<Text> killsText;
    Ref<Entity> gradeRoot;      // shown after a win only
    Ref<GradeMarks> gradeMarks; // won, under par, every dash cut
    Ref<Text> parCaption;       // "Under 12.00 s" under the second mark
    Ref<Entity> newBest;        // shown when the win is a new best
    Ref<Text> bestText;         // "Best 4.27 s"

    // Expects a ResultScreenData. Anything else (the game always passes one) leaves the header
    // as it is rather than guessing at an outcome.
    void Initialize(const std::any& data) override;
};

} // namespace sb
