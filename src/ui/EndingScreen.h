#pragma once
#include "platform/Ref.h"
#include "platform/ui/Text.h"
#include "ui/ScreenBase.h"

namespace sb {

// "All levels cleared": shown once, after the last level of the list is won for the first time,
// with the totals over the list's records (levels, best times added up, marks out of the most
// there are). Its button (a ButtonClickListener) sends "Ending/Continue", and play goes on from
// the first level.
class EndingScreen final : public ScreenBase {
public:
    static constexpr const char* HeaderText = "All levels cleared";

    void Reflect(Fields& f) override;

    Ref<Text> headerText;
    Ref<Text> levelsText;
    Ref<Text> timeText;
    Ref<Text> marksText;

    // Expects an EndingScreenData; anything else leaves the totals blank.
    void Initialize(const std::any& data) override;
};

} // namespace sb
