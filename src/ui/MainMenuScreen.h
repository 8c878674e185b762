#pragma once
#include "platform/Entity.h"
#include "platform/Ref.h"
#include "platform/ui/Button.h"
#include "platform/ui/Text.h"
#include "ui/ScreenBase.h"

#include <string>

namespace sb {

// The start menu. Its start button carries a ButtonClickListener that sends "Menu/StartGame";
// the screen itself only holds the button for layout and tests.
//
// When the run found a save of a later version of the game (the save store holds its writes,
// SaveStore::WritesHeld), the first showing of the menu tells the player in `noticeText` that
// the save was left as it is and that this run's progress will not be kept; a player who never
// reads the log must not lose an evening's levels unawares. Later showings leave it empty.
class MainMenuScreen final : public ScreenBase {
public:
    void Reflect(Fields& f) override;

    Ref<Button> startButton;
    Ref<Text> noticeText;         // optional
    Ref<Entity> noticePanel;      // optional: shown with the notice only
    std::string laterSaveNotice; // the line, from the template

    bool NoticeShown() const { return noticeShown_; }

protected:
    void OnActivate() override;

private:
    bool noticeShown_ = false;
};

} // namespace sb
