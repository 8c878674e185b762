#pragma once
#include "platform/Component.h"
#include "platform/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "ui/GradeMarks.h"
#include "ui/LevelSelectData.h"

namespace sb {

class Entity;

// One level's tile on the level select: its number, best marks and best time, a padlock while
// it is locked (its button then takes no clicks) and a highlight on the level "Start" plays.
class LevelSelectCell final : public Component {
public:
    void Reflect(Fields& f) override;

    Ref<Button> button;
    Ref<Image> background;
    Ref<Text> numberText;
    Ref<Text> timeText;
    Ref<GradeMarks> marks;
    Ref<Entity> lockIcon;
    Color openColor{0.122f, 0.435f, 0.82f, 1};
    Color nextColor{0.93f, 0.55f, 0.12f, 1};
    Color lockedColor{0.08f, 0.13f, 0.2f, 0.85f};

    void Show(const LevelSelectRow& row);
};

} // namespace sb
