#pragma once
#include <memory>
#include <string>

struct SDL_Window;

namespace sb {

// An SDL window with an OpenGL 3.3 core context (functions loaded through libepoxy). The same
// class serves the game's window, the hidden windows of GPU tests, and SDL's "offscreen" driver,
// which gives a context through EGL with no display server at all.
class GlWindow {
public:
    struct Options {
        std::string title = "Stillblade";
        int width = 540;
        int height = 960;
        bool hidden = false;
        bool resizable = true;
        bool highDpi = true;
        bool vsync = true;
        // Empty: SDL picks the driver (x11, wayland, ...). "offscreen" needs no display.
        std::string videoDriver;
    };

    // Null with `error` set to one line a person can act on: no display ("no display could be
    // opened (...); run with --headless"), or no context ("could not create an OpenGL 3.3 core
    // context (...)").
    static std::unique_ptr<GlWindow> Create(const Options& options, std::string& error);
    ~GlWindow();
    GlWindow(const GlWindow&) = delete;
    GlWindow& operator=(const GlWindow&) = delete;

    void MakeCurrent();
    void Swap();
    // Size of the window in screen coordinates, and of its drawable in pixels (high-DPI).
    void WindowSize(int& w, int& h) const;
    void DrawableSize(int& w, int& h) const;
    SDL_Window* Native() const { return window_; }
    // Whether Swap() waits for the display; when not, the run loop paces frames itself.
    bool VsyncActive() const { return vsync_; }

private:
    GlWindow() = default;
    SDL_Window* window_ = nullptr;
    void* context_ = nullptr;
    bool ownsVideo_ = false;
    bool vsync_ = false;
};

} // namespace sb
