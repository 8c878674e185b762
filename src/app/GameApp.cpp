#include "app/GameApp.h"

#include "app/FrameClock.h"
#include "app/Playtest.h"
#include "app/RunAudio.h"
#include "app/RunTools.h"
#include "app/Validate.h"
#include "app/WindowedRun.h"
#include "app/bot/AutoPlayer.h"
#include "app/bot/LevelReport.h"
#include "flow/GameManager.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"
#include "platform/Log.h"
#include "platform/SaveStore.h"
#include "platform/physics/PhysicsWorld.h"
#include "platform/Services.h"
#include "platform/render/NullRenderer.h"
#ifndef __EMSCRIPTEN__
#include "platform/window/GlWindow.h"
#endif

#include <cstdio>
#include <iostream>
#include <optional>

namespace sb {

#ifndef __EMSCRIPTEN__
namespace {
int RunHeadless(const CommandLine& options, Engine& engine, RunTools& tools) {
    engine.AddSystem<NullRenderer>();
    tools.AttachInput();
    LoadStartScenes(engine, options);
    LevelReport report(std::cout);
    std::unique_ptr<AutoPlayer> bot = options.autoplay ? std::make_unique<AutoPlayer>(engine) : nullptr;
    const long long frames = options.frames.value_or(-1);
    for (long long f = 0; (frames < 0 || f < frames) && tools.BeforeFrame(); ++f) {
        report.Step();
        if (bot) bot->Step();
        engine.Step(FixedFrameSeconds); // a replay's clock ignores the step and reads the recorded time
        tools.AfterFrame();
        if (!engine.LoadErrors().empty()) {
            std::cerr << "stillblade: " << engine.LoadErrors().front() << "\n";
            return 1;
        }
    }
    report.Summary(bot ? "autoplay" : "headless");
    return 0;
}
} // namespace
#endif

void LoadStartScenes(Engine& engine, const CommandLine& options) {
    // Every scene of the game plays on physics. Making the world zeroes Bullet's pools, a few
    // megabytes of fresh memory and some milliseconds: done here, before the first frame, rather
    // than in the frame whose first body wakes.
    PhysicsWorld::Get();
    Scene& persistent = engine.Scenes().LoadScene(0);
    if (options.scene.empty()) return;
    const auto& list = engine.GetProject().scenes;
    for (size_t i = 1; i < list.size(); ++i) {
        if (std::filesystem::path(list[i]).stem() == options.scene) {
            // A practice scene plays on its own: the game's start-up would put the main menu over
            // it and load the menu scene beside it.
            for (size_t r = 0; r < persistent.RootCount(); ++r)
                if (GameManager* game = persistent.Root(r).GetComponentInChildren<GameManager>()) game->SetEnabled(false);
            engine.Scenes().LoadScene(static_cast<int>(i));
            return;
        }
    }
    throw LoadError("project.json: /scenes: no scene named '" + options.scene + "' in the build list");
}

// The browser has no window of SDL's and no process to exit: its entry is RunInBrowser
// (BrowserRun.h), which starts the scenes through LoadStartScenes above.
#ifndef __EMSCRIPTEN__
int RunGame(const CommandLine& options) {
    if (!options.validate.empty() && options.play) {
        PlaytestSettings settings;
        if (options.attempts) settings.attempts = *options.attempts;
        return PlaytestLevelPack(options.validate, std::cout, settings);
    }
    if (!options.validate.empty()) return ValidateAssets(options.validate, std::cout);
    const std::filesystem::path assets = options.assetsDir.empty() ? std::filesystem::path(STILLBLADE_ASSETS_DIR)
                                                                   : options.assetsDir;
    const std::filesystem::path saveDir = options.saveDir.empty() ? SaveStore::DefaultDir() : options.saveDir;
    // Before anything is opened: an output on a file the game reads would truncate it first.
    if (const std::string problem = OutputPathProblem(options, assets, saveDir); !problem.empty()) {
        std::cerr << "stillblade: " << problem << "\n";
        return 2;
    }
    // The window comes first: without a display there is nothing to load the game for.
    std::unique_ptr<GlWindow> window;
    if (!options.headless) {
        GlWindow::Options wo;
        wo.videoDriver = options.videoDriver;
        std::string error;
        window = GlWindow::Create(wo, error);
        if (!window) {
            std::cerr << "stillblade: " << error << "\n";
            return 2;
        }
    }
    try {
        // Made once the tools have loaded what they need: a broken level pack leaves the save alone.
        std::optional<SaveStore> saves;
        RunTools tools(options);
        // Declared before the engine: the engine's systems call into the renderer until it goes.
        std::unique_ptr<IFrameRenderer> renderer = window ? MakeFrameRenderer() : nullptr;
        FrameClock clock;
        // On the fixed clock the engine keeps its own clock, which the window's loop steps.
        Engine engine(Engine::Options{assets, window && !options.fixedClock ? &clock : tools.ReplayClock()});
        tools.Start(engine);
        saves.emplace(saveDir);
        Services::SetSaveStore(&*saves);
        struct Unset {
            ~Unset() { Services::SetSaveStore(nullptr); }
        } unset;
        RunAudio audio(options, engine, window != nullptr);
        if (!audio.Error().empty()) {
            std::cerr << "stillblade: " << audio.Error() << "\n";
            return 2;
        }
        const int code = window ? RunWindowed(options, engine, *window, *renderer, clock) : RunHeadless(options, engine, tools);
        return audio.Finish() || code != 0 ? code : 1;
    } catch (const LoadError& e) {
        std::cerr << "stillblade: " << e.what() << "\n";
        return 1;
    }
}

#endif

} // namespace sb
