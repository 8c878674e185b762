// Input recordings (--replay FILE): the input is the recording file. A recording that loads is
// then replayed as the game does it, as the clock of a fresh engine (no assets: nothing but the
// pointer runs), one frame per line, so its times and pointer calls go through the frame loop.
#include "FuzzSupport.h"

#include "app/InputRecording.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"

#include <cmath>
#include <optional>

namespace {
std::filesystem::path gFile;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    sb::fuzz::SilenceLog();
    gFile = sb::fuzz::ScratchDir("recording") / "input.txt";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    sb::fuzz::WriteFile(gFile, data, size);
    std::optional<sb::InputReplay> replay;
    try {
        replay.emplace(sb::InputReplay::Load(gFile));
    } catch (const sb::LoadError&) {
        return 0;
    }
    if (replay->FrameCount() == 0) sb::fuzz::Broken("a recording loaded with no frames");

    sb::Engine engine(sb::Engine::Options{{}, &*replay});
    double last = replay->Now();
    for (size_t i = 0; i < replay->FrameCount(); ++i) {
        replay->Play(i);
        const double now = replay->Now();
        if (!std::isfinite(now) || now < last) sb::fuzz::Broken("a loaded recording's clock is not finite or goes back");
        last = now;
        engine.Frame();
    }
    return 0;
}
