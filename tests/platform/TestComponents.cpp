/*
 * Holds the one hook log, built on first call and never cleared here, and registers the test
 * types.
 */
#include "platform/TestComponents.h"

#include "platform/TypeRegistry.h"

namespace sb::test {

std::vector<std::string>& HookLog() {
    static std::vector<std::string> log;
    return log;
}

using sb::test::Quiet;
using sb::test::Recorder;
using sb::test::RecorderSettings;
SB_REGISTER_COMPONENT(Recorder);
SB_REGISTER_COMPONENT(Quiet);
SB_REGISTER_DATA_ASSET(RecorderSettings);

} // namespace sb::test
