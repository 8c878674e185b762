/*
 * Fills the end-of-level screen from one ResultScreenData. Initialize writes each text and
 * switches each optional part both ways, so nothing from an earlier battle stays visible when the
 * same screen is shown again.
 */
#include "ui/ResultScreen.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "platform/Entity.h"
#include "ui/ResultScreenData.h"
#include "ui/TimeText.h"

#include <string>

namespace sb {

SB_REGISTER_COMPONENT(ResultScreen);

void ResultScreen::Reflect(Fields& f) {
    f("resultHeaderText", resultHeaderText);
    f("nextButtonLabel", nextButtonLabel);
    f("levelText", levelText);
    f("timeText", timeText);
    f("killsText", killsText);
    f("gradeRoot", gradeRoot);
    f("gradeMarks", gradeMarks);
    f("parCaption", parCaption);
    f("newBest", newBest);
    f("bestText", bestText);
    f.RequireRef("resultHeaderText", resultHeaderText, "is required: the win or loss header");
}

void ResultScreen::Initialize(const std::any& data) {
    const auto* result = std::any_cast<ResultScreenData>(&data);
    Text* header = resultHeaderText.Get();
    // Returns before touching anything, so without a result or a header the whole screen keeps its
    // previous contents, not just the header.
    if (!result || !header) return;
    header->text = result->IsWin ? WinText : LoseText;
    if (Text* label = nextButtonLabel.Get()) label->text = result->IsWin ? NextWinLabel : NextLoseLabel;
    if (Text* level = levelText.Get())
        level->text = result->LevelNumber > 0 ? "Level " + std::to_string(result->LevelNumber) : std::string();
    // A time the flow could not measure is left blank.
    if (Text* time = timeText.Get()) time->text = SecondsText(result->Seconds);
    // A level with no enemies on record leaves the line blank instead of reading "0 / 0 cut".
    if (Text* kills = killsText.Get())
        kills->text = result->EnemiesTotal > 0
                          ? std::to_string(result->EnemiesCut) + " / " + std::to_string(result->EnemiesTotal) + " cut"
                          : std::string();
    // A win recorded with no marks hides the grade as well, so an outcome-only record shows no
    // empty stars.
    const bool graded = result->IsWin && result->Marks > 0;
    if (Entity* root = gradeRoot.Get()) root->SetActive(graded);
    // The order of the flags matches the order of the images: won, under par, every dash cut. Each
    // flag includes graded, so a loss clears all three even if the other fields are set.
    if (GradeMarks* marks = gradeMarks.Get()) marks->ShowEach({graded, graded && result->UnderPar, graded && result->EveryDashCut});
    if (Text* par = parCaption.Get()) {
        const std::string seconds = SecondsText(result->ParSeconds);
        // When the par formats to an empty string, the caption falls back to wording without a
        // number.
        par->text = seconds.empty() ? std::string("Under par") : ParPrefix + seconds;
    }
    if (Entity* badge = newBest.Get()) badge->SetActive(result->IsWin && result->NewBest);
    if (Text* best = bestText.Get()) {
        const std::string seconds = SecondsText(result->BestSeconds);
        // The best time appears only after a win, even if the record of a lost battle carries one.
        best->text = result->IsWin && !seconds.empty() ? BestPrefix + seconds : std::string();
    }
}

} // namespace sb
