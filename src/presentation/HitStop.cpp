/*
 * Forwards a positive frame count to the running engine's hold, dropping the request when any
 * guard refuses.
 */
#include "presentation/HitStop.h"

#include "platform/Engine.h"
#include "presentation/JuiceSettings.h"

namespace sb {

void HitStop::Request(int frames) {
    Engine* engine = Engine::CurrentOrNull();
    if (!engine || frames <= 0 || !engine->HoldsAllowed() || JuiceSettings::ReduceMotion()) return;
    engine->Hold(frames);
}

} // namespace sb
