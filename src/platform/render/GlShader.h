#pragma once
#include <string>
#include <string_view>

namespace sb {

// A linked GL program. Sources are written once for both GLSL 3.30 core (desktop) and GLSL ES 3.00
// (phones): the body starts after the #version line, which this class supplies, together with the
// precision line ES needs. Write bodies in the common subset (in/out, texture(), no
// fixed-function built-ins).
class GlShader {
public:
    enum class Dialect { Desktop330, Es300 };
    // What this build's GL speaks: WebGL2 (GLSL ES 3.00) in the browser, GL 3.3 core elsewhere.
#ifdef __EMSCRIPTEN__
    static constexpr Dialect kNative = Dialect::Es300;
#else
    static constexpr Dialect kNative = Dialect::Desktop330;
#endif

    GlShader() = default;
    ~GlShader();
    GlShader(GlShader&& o) noexcept : program_(o.program_) { o.program_ = 0; }
    GlShader& operator=(GlShader&& o) noexcept;
    GlShader(const GlShader&) = delete;
    GlShader& operator=(const GlShader&) = delete;

    // Compiles and links; on failure returns false with the compiler's log in `error`.
    bool Build(std::string_view vertexBody, std::string_view fragmentBody, std::string& error,
               Dialect dialect = kNative);
    static std::string WithHeader(std::string_view body, Dialect dialect, bool fragment);

    unsigned Program() const { return program_; }
    // Drops the program without deleting it, for when its context is gone and took it along.
    void Abandon() { program_ = 0; }
    void Use() const;
    int Uniform(const char* name) const;

private:
    unsigned program_ = 0;
};

// Draw calls issued in the current frame, by every renderer; the frame overlay and the draw-call
// budget read it. The renderer resets it when a frame begins.
struct RenderStats {
    static inline int drawCalls = 0;
    static inline int lastFrameDrawCalls = 0;
};

} // namespace sb
