#pragma once
#include "platform/Reflect.h"
#include "platform/ui/Graphic.h"

#include <string>

namespace sb {

enum class TextAlignment {
    UpperLeft, UpperCenter, UpperRight,
    MiddleLeft, MiddleCenter, MiddleRight,
    LowerLeft, LowerCenter, LowerRight,
};

// A line of text in its UiRect. Not hit-testable by default: a label over a button must not
// swallow the button's presses.
class Text : public Graphic {
public:
    Text() { raycastTarget = false; color = Color(0.2f, 0.2f, 0.2f, 1.0f); }
    void Reflect(Fields& f) override;

    std::string text;
    int fontSize = 32; // canvas units
    TextAlignment alignment = TextAlignment::UpperLeft;
};

} // namespace sb

SB_ENUM_NAMES(sb::TextAlignment, {"UpperLeft", sb::TextAlignment::UpperLeft},
              {"UpperCenter", sb::TextAlignment::UpperCenter}, {"UpperRight", sb::TextAlignment::UpperRight},
              {"MiddleLeft", sb::TextAlignment::MiddleLeft}, {"MiddleCenter", sb::TextAlignment::MiddleCenter},
              {"MiddleRight", sb::TextAlignment::MiddleRight}, {"LowerLeft", sb::TextAlignment::LowerLeft},
              {"LowerCenter", sb::TextAlignment::LowerCenter}, {"LowerRight", sb::TextAlignment::LowerRight});
