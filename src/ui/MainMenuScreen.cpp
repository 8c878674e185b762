#include "ui/MainMenuScreen.h"

#include "platform/Reflect.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"
#include "platform/TypeRegistry.h"

namespace sb {

SB_REGISTER_COMPONENT(MainMenuScreen);

void MainMenuScreen::Reflect(Fields& f) {
    f("startButton", startButton);
    f("noticeText", noticeText);
    f("noticePanel", noticePanel);
    f("laterSaveNotice", laterSaveNotice);
}

void MainMenuScreen::OnActivate() {
    Text* notice = noticeText.Get();
    if (!notice) return;
    // Once a run: the screen is made once and kept, so the flag lasts as long as the run.
    const SaveStore* saves = Services::Saves();
    const bool tell = !noticeShown_ && saves && saves->WritesHeld() && !laterSaveNotice.empty();
    notice->text = tell ? laterSaveNotice : std::string();
    if (Entity* panel = noticePanel.Get()) panel->SetActive(tell);
    if (tell) noticeShown_ = true;
}

} // namespace sb
