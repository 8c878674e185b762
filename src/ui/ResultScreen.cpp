#include "ui/ResultScreen.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"
#include "ui/ResultScreenData.h"

namespace sb {

SB_REGISTER_COMPONENT(ResultScreen);

void ResultScreen::Reflect(Fields& f) {
    f("resultHeaderText", resultHeaderText);
    f.RequireRef("resultHeaderText", resultHeaderText, "is required: the win or loss header");
}

void ResultScreen::Initialize(const std::any& data) {
    const auto* result = std::any_cast<ResultScreenData>(&data);
    Text* header = resultHeaderText.Get();
    if (!result || !header) return;
    header->text = result->IsWin ? WinText : LoseText;
}

} // namespace sb
