/*
 * Shows and hides a screen by switching its own entity on and off.
 */
#include "ui/ScreenBase.h"

#include "platform/Entity.h"

namespace sb {

void ScreenBase::Show() { GetEntity().SetActive(true); }

void ScreenBase::Hide() { GetEntity().SetActive(false); }

void ScreenBase::Initialize(const std::any&) {}

} // namespace sb
