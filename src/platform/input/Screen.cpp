#include "platform/input/Screen.h"

#include "platform/Engine.h"

#include <algorithm>
#include <cstdint>

namespace sb {

namespace {
// Tagged with the run that set it, so a size set by one test or run never leaks into the next.
struct ScreenState {
    uint64_t runId = 0;
    int width = Screen::DefaultWidth;
    int height = Screen::DefaultHeight;
};
ScreenState gScreen;

ScreenState& Current() {
    if (gScreen.runId != Engine::RunId()) gScreen = ScreenState{Engine::RunId()};
    return gScreen;
}
} // namespace

int Screen::Width() { return Current().width; }
int Screen::Height() { return Current().height; }

void Screen::SetSize(int width, int height) {
    ScreenState& s = Current();
    s.width = std::max(width, 1);
    s.height = std::max(height, 1);
}

} // namespace sb
