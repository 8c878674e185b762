/*
 * Keeps an on/off switch as an integer in the save store, where any non-zero value reads as on.
 */
#include "presentation/JuiceSettings.h"

#include "core/SettingsKeys.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"

namespace sb {

namespace {
// Initialising this constant is what declares the key's range; its value is not used for anything
// else.
const bool declared = SaveStore::DeclareRange(Tags::SettingsKeys::ReduceMotion, 0, 1);
} // namespace

bool JuiceSettings::ReduceMotion() { return ReduceMotion(Services::Saves()); }

bool JuiceSettings::ReduceMotion(const SaveStore* saves) {
    (void)declared;
    return saves && saves->GetInt(Tags::SettingsKeys::ReduceMotion, 0) != 0;
}

bool JuiceSettings::SetReduceMotion(bool on) {
    SaveStore* saves = Services::Saves();
    return saves && saves->SetInt(Tags::SettingsKeys::ReduceMotion, on ? 1 : 0);
}

} // namespace sb
