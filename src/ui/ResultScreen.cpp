/*
 * Turns the ResultScreenData handed over in a std::any into the screen's texts. Reflection
 * requires only the header; each other label is filled when its reference is set and skipped
 * otherwise.
 */
#include "ui/ResultScreen.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "ui/ResultScreenData.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace sb {

SB_REGISTER_COMPONENT(ResultScreen);

void ResultScreen::Reflect(Fields& f) {
    f("resultHeaderText", resultHeaderText);
    f("nextButtonLabel", nextButtonLabel);
    f("levelText", levelText);
    f("timeText", timeText);
    f("killsText", killsText);
    f.RequireRef("resultHeaderText", resultHeaderText, "is required: the win or loss header");
}

void ResultScreen::Initialize(const std::any& data) {
    // The pointer form of any_cast gives null for empty data or another type, where the reference
    // form would throw.
    const auto* result = std::any_cast<ResultScreenData>(&data);
    Text* header = resultHeaderText.Get();
    if (!result || !header) return;
    header->text = result->IsWin ? WinText : LoseText;
    if (Text* label = nextButtonLabel.Get()) label->text = result->IsWin ? NextWinLabel : NextLoseLabel;
    if (Text* level = levelText.Get())
        level->text = result->LevelNumber > 0 ? "Level " + std::to_string(result->LevelNumber) : std::string();
    if (Text* time = timeText.Get()) {
        // Starts empty, so an unmeasured time also clears the text of an earlier show; 62.34
        // seconds gives "62.3 s".
        char buffer[32] = "";
        // Tenths, as the clock a player glances at; a time the flow could not measure is left blank.
        if (result->Seconds >= 0 && std::isfinite(result->Seconds))
            std::snprintf(buffer, sizeof buffer, "%.1f s", static_cast<double>(result->Seconds));
        time->text = buffer;
    }
    // 3 of 5 gives "3 / 5 cut"; a total of 0 clears the text.
    if (Text* kills = killsText.Get())
        kills->text = result->EnemiesTotal > 0
                          ? std::to_string(result->EnemiesCut) + " / " + std::to_string(result->EnemiesTotal) + " cut"
                          : std::string();
}

} // namespace sb
