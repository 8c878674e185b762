/*
 * Forwards a positive frame count to the running engine's Hold, unless holds are disallowed or
 * motion is reduced.
 */
#include "presentation/HitStop.h"

#include "platform/Engine.h"
#include "core/PlayerSettings.h"

namespace sb {

void HitStop::Request(int frames) {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine || frames <= 0 || !engine->HoldsAllowed() || PlayerSettings::IsOn(Setting::ReduceMotion)) return;
    engine->Hold(frames);
}

} // namespace sb
