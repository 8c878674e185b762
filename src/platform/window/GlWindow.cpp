#include "platform/window/GlWindow.h"

#include "platform/render/GlContext.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <cstdio>
#include <string_view>

#include <fcntl.h>
#include <unistd.h>

namespace sb {

namespace {
// While SDL tries its drivers one by one, the libraries behind them may print to stderr (without a
// Wayland session libwayland complains of XDG_RUNTIME_DIR). SDL_GetError carries the verdict, so
// that chatter is held back while SDL probes, and the user reads one line that says what to do.
bool InitVideoQuietly(bool probing) {
    int saved = -1;
    if (probing) {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (saved >= 0 && null >= 0) dup2(null, STDERR_FILENO);
        if (null >= 0) close(null);
    }
    const bool ok = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    if (saved >= 0) {
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
    }
    return ok;
}
} // namespace

std::unique_ptr<GlWindow> GlWindow::Create(const Options& options, std::string& error) {
    // Asked for by name (--video-driver), the driver wins over SDL_VIDEODRIVER in the environment,
    // which a plain hint would not.
    if (!options.videoDriver.empty())
        SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, options.videoDriver.c_str(), SDL_HINT_OVERRIDE);
    // Touch input also arrives as touch events; the synthetic mouse copies are told apart later.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "1");
    // The reverse (touches made up from the mouse) would count every click twice.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER); // --video-driver or SDL_VIDEODRIVER
    const bool chosen = asked && *asked;
    if (!InitVideoQuietly(!chosen)) {
        error = std::string("no display could be opened (") + SDL_GetError() + "); run with --headless";
        return nullptr;
    }
    // Left to itself, SDL falls back on its offscreen or dummy driver when no display answers: the
    // game would run on, unseen, forever. Only a driver asked for by name may be one of those.
    const char* driver = SDL_GetCurrentVideoDriver();
    const std::string_view got = driver ? driver : "";
    if (!chosen && (got == "offscreen" || got == "dummy")) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        error = "no display could be opened (only SDL's " + std::string(got) + " driver came up); run with --headless";
        return nullptr;
    }
    std::unique_ptr<GlWindow> w(new GlWindow());
    w->ownsVideo_ = true;
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (options.hidden) flags |= SDL_WINDOW_HIDDEN;
    if (options.resizable) flags |= SDL_WINDOW_RESIZABLE;
    if (options.highDpi) flags |= SDL_WINDOW_ALLOW_HIGHDPI;
    w->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  options.width, options.height, flags);
    if (!w->window_) {
        error = std::string("no window could be opened (") + SDL_GetError() + "); run with --headless";
        return nullptr;
    }
    w->context_ = SDL_GL_CreateContext(w->window_);
    if (!w->context_) {
        error = std::string("could not create an OpenGL 3.3 core context (") + SDL_GetError() + ")";
        return nullptr;
    }
    SDL_GL_MakeCurrent(w->window_, w->context_);
    if (options.vsync) {
        // Adaptive where the driver has it (a late frame tears instead of waiting a whole period),
        // else plain. The offscreen driver has no display to wait for, whatever it accepts.
        w->vsync_ = SDL_GL_SetSwapInterval(-1) == 0 || SDL_GL_SetSwapInterval(1) == 0;
        if (got == "offscreen") w->vsync_ = false;
    } else {
        SDL_GL_SetSwapInterval(0);
    }
    return w;
}

GlWindow::~GlWindow() {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (ownsVideo_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

void GlWindow::MakeCurrent() { SDL_GL_MakeCurrent(window_, context_); }
void GlWindow::Swap() { SDL_GL_SwapWindow(window_); }
void GlWindow::WindowSize(int& w, int& h) const { SDL_GetWindowSize(window_, &w, &h); }
void GlWindow::DrawableSize(int& w, int& h) const { SDL_GL_GetDrawableSize(window_, &w, &h); }

void* CurrentGlContext() { return SDL_GL_GetCurrentContext(); }

} // namespace sb
