#include "platform/render/RenderRegistry.h"

namespace sb {

RenderRegistry& RenderRegistry::Get() {
    // One per process: components leave on deactivation, which every engine teardown runs, so a
    // new run always finds the lists empty.
    static RenderRegistry registry;
    return registry;
}

} // namespace sb
