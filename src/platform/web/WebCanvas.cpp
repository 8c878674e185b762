#include "platform/web/WebCanvas.h"

#include "platform/render/GlContext.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <cmath>

namespace sb {

namespace {
constexpr const char* kCanvas = "#canvas";

// The canvas's box and the pixel ratio in one call into the page: left, top, width, height, ratio.
EM_JS(int, sb_canvas_box, (double* out), {
    var canvas = document.getElementById('canvas');
    if (!canvas) return 0;
    var r = canvas.getBoundingClientRect();
    HEAPF64[(out >> 3) + 0] = r.left;
    HEAPF64[(out >> 3) + 1] = r.top;
    HEAPF64[(out >> 3) + 2] = r.width;
    HEAPF64[(out >> 3) + 3] = r.height;
    HEAPF64[(out >> 3) + 4] = window.devicePixelRatio || 1;
    return 1;
});
} // namespace

void* CurrentGlContext() {
    return reinterpret_cast<void*>(static_cast<intptr_t>(emscripten_webgl_get_current_context()));
}

std::unique_ptr<WebCanvas> WebCanvas::Create(std::string& error) {
    double box[5];
    if (!sb_canvas_box(box)) {
        error = "the page has no <canvas id=\"canvas\"> to draw in";
        return nullptr;
    }
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = EM_FALSE; // an opaque page, as the desktop's window
    attributes.depth = EM_TRUE;
    attributes.stencil = EM_FALSE;
    attributes.antialias = EM_FALSE;
    attributes.premultipliedAlpha = EM_FALSE;
    attributes.preserveDrawingBuffer = EM_FALSE;
    // A software rasteriser (SwiftShader, some old phones) is slow but still plays.
    attributes.failIfMajorPerformanceCaveat = EM_FALSE;
    attributes.enableExtensionsByDefault = EM_TRUE;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = emscripten_webgl_create_context(kCanvas, &attributes);
    if (context <= 0) {
        error = "this browser gives no WebGL2 context (error " + std::to_string(context) +
                "); the game needs WebGL2 (OpenGL ES 3.0)";
        return nullptr;
    }
    std::unique_ptr<WebCanvas> canvas(new WebCanvas());
    canvas->context_ = static_cast<int>(context);
    canvas->MakeCurrent();
    canvas->Refresh();
    return canvas;
}

WebCanvas::~WebCanvas() {
    if (context_ > 0) emscripten_webgl_destroy_context(context_);
}

void WebCanvas::MakeCurrent() { emscripten_webgl_make_context_current(context_); }

bool WebCanvas::Refresh() {
    double b[5];
    if (!sb_canvas_box(b)) return false;
    box_.left = b[0];
    box_.top = b[1];
    box_.width = b[2];
    box_.height = b[3];
    const double ratio = b[4] > 0 && std::isfinite(b[4]) ? b[4] : 1.0;
    // A box laid out as nothing (a hidden page) keeps the last real size until it is back.
    const int w = static_cast<int>(std::lround(box_.width * ratio));
    const int h = static_cast<int>(std::lround(box_.height * ratio));
    if (w <= 0 || h <= 0 || (w == box_.drawableWidth && h == box_.drawableHeight)) return false;
    box_.drawableWidth = w;
    box_.drawableHeight = h;
    emscripten_set_canvas_element_size(kCanvas, w, h);
    return true;
}

} // namespace sb
