/*
 * Ties the time-scale asset's values to their field names, then checks them. The checks come after
 * the bindings because they judge the values these have filled in.
 */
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
    constexpr const char* scaleRule = "must be positive, from 0.001 to 100 (the physics step shrinks and grows with it)";
    // Both limits are allowed. Zero fails, so a full stop cannot be authored, and so does NaN,
    // because its comparisons are false.
    auto sane = [](float scale) { return scale >= MinTimeScale && scale <= MaxTimeScale; };
    f.Require(sane(frozenTimeScale), "frozenTimeScale", scaleRule);
    f.Require(sane(defaultTimeScale), "defaultTimeScale", scaleRule);
    f.Require(sane(deathTimeScale), "deathTimeScale", scaleRule);
    f.Require(sane(winTimeScale), "winTimeScale", scaleRule);
    // Only the lower end is checked: a duration may be as long as wanted.
    f.Require(durationToSwitch > 0, "durationToSwitch", "must be positive (an eased change divides by it)");
    f.Require(durationToSwitchOnDeath > 0, "durationToSwitchOnDeath", "must be positive (an eased change divides by it)");
}

SB_REGISTER_DATA_ASSET(TimeSettings);

} // namespace sb
