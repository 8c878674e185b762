#pragma once
#include <memory>
#include <string>

namespace sb {

// The page's <canvas id="canvas"> with a WebGL2 context: the browser's counterpart of GlWindow.
// The canvas's CSS box is the page's to lay out (full screen in portrait, letterboxed in
// landscape); its drawing buffer follows that box at the device pixel ratio, so the game draws
// one pixel per physical pixel on a phone.
class WebCanvas {
public:
    // Where the canvas sits on the page, in CSS pixels, and its drawing buffer in pixels.
    struct Box {
        double left = 0, top = 0, width = 0, height = 0; // getBoundingClientRect()
        int drawableWidth = 0, drawableHeight = 0;
    };

    // Null with `error` set to one line when the page has no such canvas or no WebGL2 context.
    static std::unique_ptr<WebCanvas> Create(std::string& error);
    ~WebCanvas();
    WebCanvas(const WebCanvas&) = delete;
    WebCanvas& operator=(const WebCanvas&) = delete;

    void MakeCurrent();
    // Reads the CSS box and the pixel ratio again and resizes the drawing buffer to match; true
    // when the drawable size changed. Cheap when nothing did, so the run loop asks every frame:
    // rotation, a browser zoom and a moved window all show up here.
    bool Refresh();
    const Box& Current() const { return box_; }

private:
    WebCanvas() = default;
    int context_ = 0;
    Box box_;
};

} // namespace sb
