#include "app/GameApp.h"

#include "platform/Engine.h"
#include "platform/LoadError.h"
#include "platform/Log.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"

#include <cstdio>
#include <iostream>

namespace sb {

namespace {
// The headless clock: every frame is exactly 1/60 s, so a run repeats bit for bit.
constexpr double HeadlessFrame = 1.0 / 60.0;
} // namespace

int RunGame(const CommandLine& options) {
    if (!options.headless) {
        std::cerr << "stillblade: this build has no window yet; run it with --headless (see --help)\n";
        return 2;
    }
    const std::filesystem::path assets = options.assetsDir.empty() ? std::filesystem::path(STILLBLADE_ASSETS_DIR)
                                                                   : options.assetsDir;
    try {
        SaveStore saves(options.saveDir.empty() ? SaveStore::DefaultDir() : options.saveDir);
        Engine engine(Engine::Options{assets, nullptr});
        Services::SetSaveStore(&saves);
        struct Unset {
            ~Unset() { Services::SetSaveStore(nullptr); }
        } unset;

        engine.Scenes().LoadScene(0);
        const long long frames = options.frames.value_or(-1);
        for (long long f = 0; frames < 0 || f < frames; ++f) {
            engine.Step(HeadlessFrame);
            if (!engine.LoadErrors().empty()) {
                std::cerr << "stillblade: " << engine.LoadErrors().front() << "\n";
                return 1;
            }
        }
        return 0;
    } catch (const LoadError& e) {
        std::cerr << "stillblade: " << e.what() << "\n";
        return 1;
    }
}

} // namespace sb
