/*
 * Asks the store to delete the keys lacking the settings prefix, so a new setting survives only if
 * named with it.
 */
#include "core/Progress.h"

#include "core/SettingsKeys.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"

#include <string_view>

namespace sb {

bool Progress::Reset() {
    SaveStore* saves = Services::Saves();
    if (!saves) return false;
    return saves->DeleteKeysWhere(
        [](std::string_view key) { return !key.starts_with(Tags::SettingsKeys::Prefix); });
}

} // namespace sb
