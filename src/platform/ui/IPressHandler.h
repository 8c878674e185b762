#pragma once
#include "platform/ui/PointerEventData.h"

namespace sb {

// Implemented by components that want the pointer going down on their UI element (or on an
// element below them that nothing else handles).
//
// Contract of the pointer handlers (this one, IReleaseHandler, Button::OnClick): they run at the
// UI input step (frame step 5) with the receiver and what the release will click looked up
// before any of them runs, so a handler that moves, hides or destroys elements does not change
// where this press or release goes. A handler may do what a component hook may (Component.h); a
// handler on the same entity that an earlier one disabled or deactivated is skipped. The
// PointerEventData and its `hit` pointer are valid for the call only (keep a Ref).
class IPressHandler {
public:
    virtual ~IPressHandler() = default;
    virtual void OnPointerDown(const PointerEventData& data) = 0;
};

} // namespace sb
