#include "app/BrowserRun.h"

#include "core/PlayerSettings.h"

#include "app/FrameClock.h"
#include "app/GameApp.h"
#include "app/GameFrameRenderer.h"
#include "app/RunAudio.h"
#include "app/RunTools.h"
#include "app/bot/AutoPlayer.h"
#include "app/bot/LevelReport.h"
#include "platform/Engine.h"
#include "platform/LoadError.h"
#include "platform/SaveStore.h"
#include "platform/Services.h"
#include "platform/input/Screen.h"
#include "platform/web/WebCanvas.h"
#include "platform/web/WebInput.h"
#include "platform/web/WebSaveSync.h"

#include <emscripten/emscripten.h>

#include <iostream>
#include <memory>
#include <optional>

namespace sb {

namespace {

// The fixed frame of the headless clock, as the desktop's --headless.
constexpr double HeadlessFrame = 1.0 / 60.0;

// What the page shows (document.body.dataset.state: loading, running, no-webgl2, error).
EM_JS(void, sb_page_state, (const char* state), { Module.stillbladeState(UTF8ToString(state)); });

void Fail(const char* state, const std::string& message) {
    std::cerr << "stillblade: error: " << message << std::endl;
    sb_page_state(state);
}

// One run of the game in the page. It lives on the heap from the start until the loop stops:
// the browser calls Frame() between its own tasks, long after RunInBrowser returned.
class BrowserSession {
public:
    BrowserSession(const CommandLine& options, std::unique_ptr<WebCanvas> canvas)
        : options_(options), canvas_(std::move(canvas)), tools_(options_),
          engine_(Engine::Options{STILLBLADE_ASSETS_DIR, options_.headless ? tools_.ReplayClock() : &clock_}),
          report_(std::cout) {}

    ~BrowserSession() {
        if (saves_) {
            WebSaveSync::Detach(*saves_);
            Services::SetSaveStore(nullptr);
        }
    }

    // Throws LoadError for broken data, as RunGame's start does.
    void Start() {
        tools_.Start(engine_);
        // A replay or a fixed clock brings its own input; the page's would mix into it.
        const WebCanvas::Box& box = canvas_->Current();
        if (!options_.headless) {
            WebInput::Hooks hooks;
            hooks.toggleOverlay = [] { PlayerSettings::Toggle(Setting::ShowFrameStats); };
            input_.emplace(*canvas_, std::move(hooks));
            Screen::SetSize(box.drawableWidth, box.drawableHeight);
        }
        tools_.AttachInput(); // records what the page feeds the pointer
        // Before the renderer: it starts with the player's saved look and frame read-out.
        saves_.emplace(options_.saveDir.empty() ? SaveStore::DefaultDir() : options_.saveDir);
        Services::SetSaveStore(&*saves_);
        WebSaveSync::Attach(*saves_);
        renderer_.Attach(engine_);
        renderer_.Resize(box.drawableWidth, box.drawableHeight);
        // Through Emscripten's OpenAL; a page without Web Audio plays on silent, as the window does.
        audio_.emplace(options_, engine_, !options_.headless);
        LoadStartScenes(engine_, options_);
        if (options_.autoplay) bot_ = std::make_unique<AutoPlayer>(engine_);
        // As in the window: a kill's hit-stop for a person playing, never headless or for the bot.
        engine_.SetHoldsAllowed(!options_.headless && !options_.autoplay);
    }

    // One browser frame. False once the run is over (frames used up, the replay ended, broken data).
    bool Frame() {
        if (options_.frames && frames_ >= *options_.frames) return Stop("stopped after " + std::to_string(frames_) + " frames");
        if (!tools_.BeforeFrame()) return Stop("the recording ended after " + std::to_string(frames_) + " frames");
        if (canvas_->Refresh()) {
            const WebCanvas::Box& box = canvas_->Current();
            renderer_.Resize(box.drawableWidth, box.drawableHeight);
            if (!options_.headless) Screen::SetSize(box.drawableWidth, box.drawableHeight);
        }
        report_.Step();
        if (bot_) bot_->Step();
        const bool held = engine_.HeldFramesLeft() > 0; // a held frame only draws: nothing to trace
        if (options_.headless) {
            engine_.Step(HeadlessFrame); // a replay's clock ignores the step and reads the recorded time
        } else {
            // As the window's TickFrameClock: real time, capped by the project's maximum frame
            // time, so a tab coming back from the background plays one long frame, not a leap.
            clock_.Tick(engine_.GetProject().maxFrameTime);
            engine_.Frame();
        }
        if (!held) tools_.AfterFrame();
        ++frames_;
        if (!engine_.LoadErrors().empty()) {
            Fail("error", engine_.LoadErrors().front());
            return false;
        }
        if (frames_ == 1) {
            std::cout << "stillblade: first frame" << std::endl;
            sb_page_state("running");
        }
        return true;
    }

private:
    bool Stop(const std::string& why) {
        report_.Summary(bot_ ? "autoplay" : options_.headless ? "headless" : "browser");
        std::cout << "stillblade: " << why << std::endl;
        return false;
    }

    CommandLine options_;
    std::unique_ptr<WebCanvas> canvas_;
    RunTools tools_;
    // Declared before the engine: the engine's systems call into the renderer until it goes.
    GameFrameRenderer renderer_;
    FrameClock clock_;
    Engine engine_;
    std::optional<WebInput> input_;
    std::optional<SaveStore> saves_;
    std::optional<RunAudio> audio_;
    LevelReport report_;
    std::unique_ptr<AutoPlayer> bot_;
    long long frames_ = 0;
};

std::unique_ptr<BrowserSession> gSession;

void OnBrowserFrame() {
    if (gSession && gSession->Frame()) return;
    emscripten_cancel_main_loop();
    // Ends the run as the desktop's does when its loop ends: scenes unloaded, files closed.
    gSession.reset();
}

} // namespace

int BrowserUsageError(const std::string& message) {
    Fail("error", message);
    return 2;
}

int RunInBrowser(const CommandLine& options) {
    if (!options.validate.empty() || !options.screenshot.empty() || !options.videoDriver.empty()) {
        Fail("error", "--validate, --screenshot and --video-driver are desktop tools");
        return 2;
    }
    const std::filesystem::path saveDir = options.saveDir.empty() ? SaveStore::DefaultDir() : options.saveDir;
    if (const std::string problem = OutputPathProblem(options, STILLBLADE_ASSETS_DIR, saveDir); !problem.empty()) {
        Fail("error", problem);
        return 2;
    }
    std::string error;
    std::unique_ptr<WebCanvas> canvas = WebCanvas::Create(error);
    if (!canvas) {
        Fail("no-webgl2", error);
        return 2;
    }
    try {
        gSession = std::make_unique<BrowserSession>(options, std::move(canvas));
        gSession->Start();
    } catch (const LoadError& e) {
        gSession.reset();
        Fail("error", e.what());
        return 1;
    }
    // 0: the browser's own frame rate (requestAnimationFrame), which pauses in a hidden tab.
    emscripten_set_main_loop(OnBrowserFrame, 0, EM_FALSE);
    return 0;
}

} // namespace sb
