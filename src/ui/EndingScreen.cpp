/*
 * Fills the ending screen's title and totals from the data passed to Initialize, building each
 * line as a string first and then writing it to whichever labels are set.
 */
#include "ui/EndingScreen.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "ui/LevelSelectData.h"
#include "ui/TimeText.h"

#include <string>

namespace sb {

SB_REGISTER_COMPONENT(EndingScreen);

void EndingScreen::Reflect(Fields& f) {
    f("headerText", headerText);
    f("levelsText", levelsText);
    f("timeText", timeText);
    f("marksText", marksText);
    f.RequireRef("headerText", headerText, "is required: the screen's title");
}

void EndingScreen::Initialize(const std::any& data) {
    // The pointer form of any_cast gives null on another type instead of throwing.
    const auto* totals = std::any_cast<EndingScreenData>(&data);
    if (Text* header = headerText.Get()) header->text = HeaderText;
    std::string levels, time, marks;
    if (totals) {
        levels = std::to_string(totals->levels) + (totals->levels == 1 ? " level" : " levels");
        time = SecondsText(static_cast<double>(totals->totalMs) / 1000.0);
        // An older save may hold wins from before times were kept: say what the sum covers.
        if (totals->timedLevels < totals->levels)
            time += " over " + std::to_string(totals->timedLevels) + " of " + std::to_string(totals->levels);
        marks = std::to_string(totals->marks) + " / " + std::to_string(totals->maxMarks);
    }
    // Written even when empty, so totals from an earlier call do not stay on screen.
    if (Text* t = levelsText.Get()) t->text = levels;
    if (Text* t = timeText.Get()) t->text = time;
    if (Text* t = marksText.Get()) t->text = marks;
}

} // namespace sb
