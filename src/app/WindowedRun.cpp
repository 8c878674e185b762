#include "app/WindowedRun.h"

#include "app/GameApp.h"

#include "app/GameFrameRenderer.h"
#include "app/FrameClock.h"
#include "app/PngWriter.h"
#include "app/RunTools.h"
#include "core/PlayerSettings.h"
#include "app/bot/AutoPlayer.h"
#include "platform/Engine.h"
#include "platform/Services.h"
#include "platform/audio/AudioSystem.h"
#include "platform/window/GlWindow.h"
#include "platform/window/WindowInput.h"

#include <SDL.h>

#include <chrono>
#include <iostream>
#include <thread>

namespace sb {

namespace {

// Without vsync (refused, or the offscreen driver) nothing would hold the loop back: it would
// spin a core flat out. The pacer sleeps out the rest of each frame at the target frame rate.
class FramePacer {
public:
    // Time::TargetFrameRate() of -1 means "the platform's default": 60 frames a second.
    static constexpr int DefaultRate = 60;

    void Wait(int targetFrameRate) {
        using namespace std::chrono;
        const auto period = duration_cast<steady_clock::duration>(
            duration<double>(1.0 / (targetFrameRate > 0 ? targetFrameRate : DefaultRate)));
        const auto now = steady_clock::now();
        if (!started_) {
            started_ = true;
            next_ = now;
            return;
        }
        next_ += period;
        if (next_ < now) next_ = now; // late: go on at once, and never race to catch up
        std::this_thread::sleep_until(next_);
    }

private:
    bool started_ = false;
    std::chrono::steady_clock::time_point next_;
};

// A picture of a window is opaque, whatever alpha the passes left in the framebuffer (blended UI
// leaves less than one), or image viewers would show it see-through.
void MakeOpaque(std::vector<unsigned char>& rgba) {
    for (size_t i = 3; i < rgba.size(); i += 4) rgba[i] = 255;
}

// The last frame as a PNG, with a line on stderr when it cannot be read back or written.
bool SaveScreenshot(const std::filesystem::path& file, IFrameRenderer& renderer, const WindowInput::Sizes& sizes,
                    std::vector<unsigned char>& pixels) {
    const int w = sizes.drawableWidth, h = sizes.drawableHeight;
    if (!renderer.Capture(w, h, pixels)) {
        std::cerr << "stillblade: could not read the last frame back for the screenshot\n";
        return false;
    }
    MakeOpaque(pixels);
    if (!WritePngFile(file, w, h, pixels)) {
        std::cerr << "stillblade: could not write the screenshot to " << file.string() << "\n";
        return false;
    }
    return true;
}

} // namespace

void TickFrameClock(FrameClock& clock, const Engine& engine) { clock.Tick(engine.GetProject().maxFrameTime); }

std::unique_ptr<IFrameRenderer> MakeFrameRenderer() { return std::make_unique<GameFrameRenderer>(); }

int RunWindowed(const CommandLine& options, Engine& engine, GlWindow& window, IFrameRenderer& renderer,
                FrameClock& clock) {
    window.MakeCurrent();
    auto sizes = [&window] {
        WindowInput::Sizes s;
        window.WindowSize(s.windowWidth, s.windowHeight);
        window.DrawableSize(s.drawableWidth, s.drawableHeight);
        return s;
    };
    WindowInput::Hooks hooks;
    hooks.resized = [&renderer](int w, int h) { renderer.Resize(w, h); };
    // F3 is the "Show frame stats" setting; M mutes and unmutes; - and + step the master volume.
    // All are the player's settings, kept in the save.
    hooks.toggleOverlay = [] { PlayerSettings::Toggle(Setting::ShowFrameStats); };
    hooks.keyPressed = [](int key) {
        if (key == SDLK_m) PlayerSettings::Toggle(Setting::Muted);
        else if (key == SDLK_MINUS || key == SDLK_KP_MINUS) PlayerSettings::Step(Setting::MasterVolume, -1);
        else if (key == SDLK_EQUALS || key == SDLK_PLUS || key == SDLK_KP_PLUS) PlayerSettings::Step(Setting::MasterVolume, 1);
    };
    WindowInput& input = WindowInput::Install(engine, sizes, std::move(hooks));
    RunTools* tools = RunTools::Current();
    if (tools) tools->AttachInput(); // records what the window feeds the pointer
    renderer.Attach(engine);
    renderer.Resize(input.CurrentSizes().drawableWidth, input.CurrentSizes().drawableHeight);

    LoadStartScenes(engine, options);
    std::unique_ptr<AutoPlayer> bot = options.autoplay ? std::make_unique<AutoPlayer>(engine) : nullptr;
    const long long frames = options.frames.value_or(-1);
    const bool wantShot = !options.screenshot.empty();
    bool shot = false;
    std::vector<unsigned char> pixels;
    FramePacer pacer;
    // A kill's hit-stop holds the picture for a person watching; the bot's runs keep the
    // headless run's frames, so its pictures and numbers match that run's.
    engine.SetHoldsAllowed(!options.autoplay);
    for (long long f = 0; frames < 0 || f < frames; ++f) {
        // Minimised: no frames at all (a phone in the background must not draw), just events.
        while (input.Hidden() && !input.QuitRequested()) input.WaitForEvents(100);
        if (input.QuitRequested()) break;

        if (!options.fixedClock) TickFrameClock(clock, engine);
        if (bot) bot->Step();
        const bool held = engine.HeldFramesLeft() > 0; // a held frame only draws: nothing to trace
        // Both poll the window at step 2 and draw at step 10.
        if (options.fixedClock) engine.Step(FixedFrameSeconds);
        else engine.Frame();
        if (tools && !held) tools->AfterFrame();
        if (!engine.LoadErrors().empty()) {
            std::cerr << "stillblade: " << engine.LoadErrors().front() << "\n";
            return 1;
        }
        const bool last = input.QuitRequested() || (frames >= 0 && f + 1 == frames);
        // Read back before the swap: afterwards the back buffer's content is undefined.
        if (last && wantShot) {
            if (!SaveScreenshot(options.screenshot, renderer, input.CurrentSizes(), pixels)) return 1;
            shot = true;
        }
        window.Swap();
        if (input.QuitRequested()) break;
        // The fixed clock's frames are not real time: no reason to wait for it.
        if (!window.VsyncActive() && !options.fixedClock) pacer.Wait(engine.TimeData().targetFrameRate);
    }
    if (wantShot && !shot) {
        std::cerr << "stillblade: the window closed before a frame was drawn; no screenshot written\n";
        return 1;
    }
    return 0;
}

} // namespace sb
