#pragma once
#include "platform/Component.h"
#include "platform/ui/IPressHandler.h"
#include "platform/ui/IReleaseHandler.h"

#include <string>

namespace sb {

// Sends `_downKey` on the event bus when a pointer goes down on this entity's UI element and
// `_upKey` when that press ends. The drag surface carries one with the drag keys; the aiming
// input samples the pointer itself, so the pointer data is not passed on. A press that is
// cancelled instead of released (focus lost mid-drag) sends `_upKey` with one `PressCancelled`
// parameter.
class ButtonPointerListener : public Component, public IPressHandler, public IReleaseHandler {
public:
    void Reflect(Fields& f) override;

    std::string _downKey;
    std::string _upKey;

    void OnPointerDown(const PointerEventData& data) override;
    void OnPointerUp(const PointerEventData& data) override;
};

} // namespace sb
