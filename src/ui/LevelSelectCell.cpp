/*
 * Paints one level's row onto a tile that is reused for other levels, so Show writes both the
 * locked and the unlocked state of each part it finds, and parts left unset are skipped.
 */
#include "ui/LevelSelectCell.h"

#include "platform/Entity.h"
#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "ui/TimeText.h"

#include <string>

namespace sb {

SB_REGISTER_COMPONENT(LevelSelectCell);

void LevelSelectCell::Reflect(Fields& f) {
    f("button", button);
    f("background", background);
    f("numberText", numberText);
    f("timeText", timeText);
    f("marks", marks);
    f("lockIcon", lockIcon);
    f("openColor", openColor);
    f("nextColor", nextColor);
    f("lockedColor", lockedColor);
    f.RequireRef("button", button, "is required: the tile is chosen through it");
}

void LevelSelectCell::Show(const LevelSelectRow& row) {
    if (Button* b = button.Get()) b->interactable = !row.locked;
    // Locked wins over next: a row with both flags set gets lockedColor.
    if (Image* image = background.Get()) image->color = row.locked ? lockedColor : row.next ? nextColor : openColor;
    if (Text* number = numberText.Get()) number->text = std::to_string(row.number);
    // Dividing by 1000.0 keeps the fraction: 4270 ms becomes 4.27 s, where an integer division
    // would give 4.
    if (Text* time = timeText.Get()) time->text = row.locked ? std::string() : SecondsText(row.bestMs / 1000.0);
    if (GradeMarks* m = marks.Get()) {
        m->GetEntity().SetActive(!row.locked);
        m->ShowCount(row.marks);
    }
    if (Entity* lock = lockIcon.Get()) lock->SetActive(row.locked);
}

} // namespace sb
