/*
 * Turns a vertex and a fragment body into one linked GL program and owns its name. Build puts the
 * dialect's header before each body, compiles both and links them, and the new program replaces
 * the held one only once all of that has worked. A GL context must be current for building, using
 * or querying.
 */
#include "platform/render/GlShader.h"

#include <epoxy/gl.h>

#include <vector>

namespace sb {

GlShader::~GlShader() {
    // Testing for 0 first means an empty, moved-from or abandoned shader makes no GL call, so it
    // can be destroyed with no context current.
    if (program_) glDeleteProgram(program_);
}

GlShader& GlShader::operator=(GlShader&& o) noexcept {
    if (this != &o) {
        if (program_) glDeleteProgram(program_);
        program_ = o.program_;
        o.program_ = 0;
    }
    return *this;
}

std::string GlShader::WithHeader(std::string_view body, Dialect dialect, bool /*fragment*/) {
    std::string s = dialect == Dialect::Es300 ? "#version 300 es\n" : "#version 330 core\n";
    // Full precision in both stages: ES 3.00 guarantees highp in fragment shaders, and the shadow
    // test's depth comparison and the lighting then match the desktop's.
    if (dialect == Dialect::Es300) s += "precision highp float;\nprecision highp int;\n";
    s += body;
    return s;
}

namespace {
// The driver's log of a shader or a program (their queries differ only in the two functions).
template <class GetIv, class GetLog>
std::string InfoLog(unsigned object, GetIv getIv, GetLog getLog) {
    // The length counts the terminating null and is 0 when there is no log; the buffer then still
    // has one zero byte, so an empty string comes back.
    GLint length = 0;
    getIv(object, GL_INFO_LOG_LENGTH, &length);
    std::vector<char> log(static_cast<size_t>(std::max(length, 1)));
    getLog(object, length, nullptr, log.data());
    return log.data();
}

unsigned Compile(GLenum type, const std::string& source, std::string& error) {
    const unsigned shader = glCreateShader(type);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        error = std::string(type == GL_VERTEX_SHADER ? "vertex" : "fragment") +
                " shader: " + InfoLog(shader, glGetShaderiv, glGetShaderInfoLog);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
} // namespace

bool GlShader::Build(std::string_view vertexBody, std::string_view fragmentBody, std::string& error, Dialect dialect) {
    const unsigned vs = Compile(GL_VERTEX_SHADER, WithHeader(vertexBody, dialect, false), error);
    if (!vs) return false;
    const unsigned fs = Compile(GL_FRAGMENT_SHADER, WithHeader(fragmentBody, dialect, true), error);
    if (!fs) {
        glDeleteShader(vs);
        return false;
    }
    const unsigned program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // The program keeps attached shaders alive, so these calls only mark them for deletion and
    // they go when the program does.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (!ok) {
        error = "link: " + InfoLog(program, glGetProgramiv, glGetProgramInfoLog);
        glDeleteProgram(program);
        return false;
    }
    // Uniform locations looked up earlier belong to the old program and must be fetched again
    // after this.
    if (program_) glDeleteProgram(program_);
    program_ = program;
    return true;
}

void GlShader::Use() const { glUseProgram(program_); }
int GlShader::Uniform(const char* name) const { return glGetUniformLocation(program_, name); }

} // namespace sb
