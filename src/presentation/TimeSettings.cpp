#include "presentation/TimeSettings.h"

#include "platform/Reflect.h"
#include "platform/TypeRegistry.h"

namespace sb {

void TimeSettings::Reflect(Fields& f) {
    f("frozenTimeScale", frozenTimeScale);
    f("defaultTimeScale", defaultTimeScale);
    f("durationToSwitch", durationToSwitch);
    f("durationToSwitchOnDeath", durationToSwitchOnDeath);
    f("deathTimeScale", deathTimeScale);
    f("winTimeScale", winTimeScale);
    constexpr const char* scaleRule = "must be positive (time scale changes divide by it)";
    f.Require(frozenTimeScale > 0, "frozenTimeScale", scaleRule);
    f.Require(defaultTimeScale > 0, "defaultTimeScale", scaleRule);
    f.Require(deathTimeScale > 0, "deathTimeScale", scaleRule);
    f.Require(winTimeScale > 0, "winTimeScale", scaleRule);
    f.Require(durationToSwitch > 0, "durationToSwitch", "must be positive (an eased change divides by it)");
    f.Require(durationToSwitchOnDeath > 0, "durationToSwitchOnDeath", "must be positive (an eased change divides by it)");
}

SB_REGISTER_DATA_ASSET(TimeSettings);

} // namespace sb
