/*
 * Owns the GL objects that the world is drawn with: primitive meshes, four shader programs, sprite
 * and particle buffers, generated textures and the shadow map. Primitive geometry is computed in
 * the constructor without GL, while the rest waits for Ensure, which ties the objects to the
 * context current at that moment and has to succeed before a frame uses them. Losing or changing
 * the context drops the names, and the next Ensure builds them again from the kept geometry.
 * Delete is the counterpart for a context that is still current.
 */
#include "platform/render/GlResources.h"

#include "platform/Log.h"
#include "platform/render/GlContext.h"
#include "platform/render/RenderShaders.h"
#include "platform/render/TextureImage.h"

#include <epoxy/gl.h>

#include <cstddef>

namespace sb {

namespace {
// glVertexAttribPointer takes its byte offset into the bound buffer as a pointer, so the result is
// a number in disguise and is not to be dereferenced.
void* AttribOffset(size_t bytes) { return reinterpret_cast<void*>(bytes); }
} // namespace

GlResources::GlResources() {
    // Needs no context, so BoundingRadii has real values as soon as the constructor ends. Forget
    // leaves meshData_ alone, which lets BuildMeshes upload it again later.
    for (int i = 0; i < kPrimitiveTypeCount; ++i) meshData_[static_cast<size_t>(i)] = BuildPrimitive(static_cast<PrimitiveType>(i));
}

GlResources::~GlResources() {
    // Deleting names of a context that is no longer current would delete someone else's objects,
    // or crash in a driver without one; a gone context took its objects with it.
    if (ready_ && context_ && CurrentGlContext() == context_) Delete();
}

std::array<float, kPrimitiveTypeCount> GlResources::BoundingRadii() const {
    std::array<float, kPrimitiveTypeCount> radii{};
    for (size_t i = 0; i < radii.size(); ++i) radii[i] = meshData_[i].boundingRadius;
    return radii;
}

unsigned GlResources::GeneratedTexture(std::string_view name) const {
    const int slot = TextureImage::IndexOf(name);
    return slot < 0 ? 0 : Texture(slot);
}

// Drops the names without deleting GL objects. Abandon has to come before the struct assignments,
// because assigning over a shader that still holds a program would delete that program in whatever
// context is current now. error_ is kept, so a failed shader build stays failed.
void GlResources::Forget() {
    meshes_.fill({});
    textures_.fill(0);
    for (GlShader* sh : {&mesh_.shader, &shadow_.shader, &sprite_.shader, &particle_.shader}) sh->Abandon();
    mesh_ = {};
    shadow_ = {};
    sprite_ = {};
    particle_ = {};
    shadowMap_ = {};
    ready_ = false;
    context_ = nullptr;
}

// Call it only with the owning context current. GL ignores the name 0 in these calls, so an object
// that was never kept, such as the framebuffer of an incomplete shadow map, needs no test.
void GlResources::Delete() {
    for (GpuMesh& m : meshes_) {
        glDeleteVertexArrays(1, &m.vao);
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
        glDeleteBuffers(1, &m.instances);
    }
    glDeleteTextures(kRenderTextureCount, textures_.data());
    glDeleteFramebuffers(1, &shadowMap_.framebuffer);
    glDeleteTextures(1, &shadowMap_.depth);
    glDeleteVertexArrays(1, &sprite_.vao);
    glDeleteBuffers(1, &sprite_.buffer);
    glDeleteVertexArrays(1, &particle_.vao);
    glDeleteBuffers(1, &particle_.quad);
    glDeleteBuffers(1, &particle_.buffer);
    // Assigning empty programs deletes the old ones.
    mesh_.shader = GlShader();
    shadow_.shader = GlShader();
    sprite_.shader = GlShader();
    particle_.shader = GlShader();
    // Zeroes the deleted names and clears ready_, so a later Ensure would build afresh.
    Forget();
}

bool GlResources::Ensure() {
    void* current = CurrentGlContext();
    if (!current) {
        if (!warnedNoContext_) Log::Warning("renderer: no GL context is current, nothing is drawn");
        warnedNoContext_ = true;
        return false;
    }
    warnedNoContext_ = false;
    // A different context than the one the objects were made in: the old one is gone (or not
    // ours to touch), so start over in this one.
    if (ready_ && current != context_) Forget();
    if (ready_) return true;
    // A shader failure is final: nothing here clears error_, so later frames return at this point
    // instead of compiling again and logging the same message each frame.
    if (!error_.empty()) return false;
    if (!Build()) {
        Log::Error("renderer: " + error_);
        return false;
    }
    // Recorded only after a full build, since the destructor and the context check above both rely
    // on ready_ and context_ describing the same finished set.
    context_ = current;
    ready_ = true;
    return true;
}

bool GlResources::Build() {
    // Programs come first because theirs is the only failure that stops the build; when one fails,
    // no mesh, buffer or texture has been created yet.
    if (!BuildPrograms()) return false;
    BuildMeshes();
    BuildBatchBuffers();
    BuildTextures();
    BuildShadowMap();
    return true;
}

bool GlResources::BuildPrograms() {
    const auto build = [this](GlShader& sh, const ShaderSource& src) {
        std::string err;
        if (sh.Build(src.vertex, src.fragment, err)) return true;
        error_ = std::string("the ") + src.name + " shader did not build: " + err;
        return false;
    };
    // The chain stops at the first failure, so error_ names the earliest shader that did not
    // build.
    if (!build(mesh_.shader, shaders::kMesh) || !build(shadow_.shader, shaders::kShadow) ||
        !build(sprite_.shader, shaders::kSprite) || !build(particle_.shader, shaders::kParticle))
        return false;

    // Locations belong to one linked program, so they are looked up after the builds succeed and
    // again whenever the programs are rebuilt. The strings have to match the uniform names in the
    // shader sources.
    const GlShader& m = mesh_.shader;
    mesh_.viewProjection = m.Uniform("uViewProjection");
    mesh_.lightViewProjection = m.Uniform("uLightViewProjection");
    mesh_.lightDirection = m.Uniform("uLightDirection");
    mesh_.lightColor = m.Uniform("uLightColor");
    mesh_.ambient = m.Uniform("uAmbient");
    mesh_.cameraPosition = m.Uniform("uCameraPosition");
    mesh_.cameraForward = m.Uniform("uCameraForward");
    mesh_.orthographic = m.Uniform("uOrthographic");
    mesh_.shadows = m.Uniform("uShadows");
    mesh_.shadowTexel = m.Uniform("uShadowTexel");
    mesh_.shadowMap = m.Uniform("uShadowMap");
    mesh_.groundTint = m.Uniform("uGroundTint");
    mesh_.rim = m.Uniform("uRim");
    mesh_.rimPower = m.Uniform("uRimPower");
    mesh_.outputScale = m.Uniform("uOutputScale");
    sprite_.outputScale = sprite_.shader.Uniform("uOutputScale");
    particle_.outputScale = particle_.shader.Uniform("uOutputScale");
    shadow_.lightViewProjection = shadow_.shader.Uniform("uLightViewProjection");
    sprite_.viewProjection = sprite_.shader.Uniform("uViewProjection");
    sprite_.texture = sprite_.shader.Uniform("uTexture");
    sprite_.maskInverse = sprite_.shader.Uniform("uMaskInverse");
    sprite_.maskCount = sprite_.shader.Uniform("uMaskCount");
    particle_.viewProjection = particle_.shader.Uniform("uViewProjection");
    particle_.cameraRight = particle_.shader.Uniform("uCameraRight");
    particle_.cameraUp = particle_.shader.Uniform("uCameraUp");
    particle_.texture = particle_.shader.Uniform("uTexture");
    return true;
}

// Primitives: vertices and indices once, and an instance buffer whose attribute layout is fixed
// in the mesh's vertex array.
void GlResources::BuildMeshes() {
    for (int i = 0; i < kPrimitiveTypeCount; ++i) {
        const MeshData& data = meshData_[static_cast<size_t>(i)];
        GpuMesh& m = meshes_[static_cast<size_t>(i)];
        glGenVertexArrays(1, &m.vao);
        // Bound before the buffers because the vertex array records the attribute setup and the
        // index buffer binding that follow.
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.vertices.size() * sizeof(MeshVertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), AttribOffset(offsetof(MeshVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshVertex), AttribOffset(offsetof(MeshVertex, normal)));
        glGenBuffers(1, &m.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(data.indices.size() * sizeof(uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        m.indexCount = static_cast<int>(data.indices.size());
        glGenBuffers(1, &m.instances);
        // Each attribute pointer captures the array buffer bound when it is set. From here on the
        // attributes read from the instance buffer, while locations 0 and 1 keep reading the
        // vertex buffer. No storage is allocated for the instances here.
        glBindBuffer(GL_ARRAY_BUFFER, m.instances);
        // A matrix attribute takes one location per column, so the model matrix fills 3 to 6. For
        // c = 2 that is location 5, reading 32 bytes into the instance.
        for (unsigned c = 0; c < 4; ++c) {
            glEnableVertexAttribArray(3 + c);
            glVertexAttribPointer(3 + c, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                  AttribOffset(offsetof(MeshInstance, model) + c * sizeof(glm::vec4)));
            // A divisor of 1 advances the attribute once per instance; with the default of 0 it
            // would advance per vertex and tear the mesh apart.
            glVertexAttribDivisor(3 + c, 1);
        }
        glEnableVertexAttribArray(7);
        glVertexAttribPointer(7, 4, GL_FLOAT, GL_FALSE, sizeof(MeshInstance), AttribOffset(offsetof(MeshInstance, color)));
        glVertexAttribDivisor(7, 1);
        // The normal matrix is three columns of three floats at locations 8 to 10. They follow 64
        // bytes of model and 16 of colour, so with tightly packed glm types they start at 80, 92
        // and 104.
        for (unsigned c = 0; c < 3; ++c) {
            glEnableVertexAttribArray(8 + c);
            glVertexAttribPointer(8 + c, 3, GL_FLOAT, GL_FALSE, sizeof(MeshInstance),
                                  AttribOffset(offsetof(MeshInstance, normal) + c * sizeof(glm::vec3)));
            glVertexAttribDivisor(8 + c, 1);
        }
    }
}

// The sprite and particle batches. Particle instance attributes are pointed per group at draw
// time, since each group starts at its own offset in the shared buffer.
void GlResources::BuildBatchBuffers() {
    glGenVertexArrays(1, &sprite_.vao);
    glBindVertexArray(sprite_.vao);
    glGenBuffers(1, &sprite_.buffer);
    glBindBuffer(GL_ARRAY_BUFFER, sprite_.buffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), AttribOffset(offsetof(SpriteVertex, position)));
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), AttribOffset(offsetof(SpriteVertex, uv)));
    glEnableVertexAttribArray(2);
    // Reads the colour as four consecutive floats, so a change to how Color is stored has to be
    // matched here.
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), AttribOffset(offsetof(SpriteVertex, color)));
    glEnableVertexAttribArray(3);
    glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, sizeof(SpriteVertex), AttribOffset(offsetof(SpriteVertex, mask)));

    glGenVertexArrays(1, &particle_.vao);
    glBindVertexArray(particle_.vao);
    glGenBuffers(1, &particle_.quad);
    glBindBuffer(GL_ARRAY_BUFFER, particle_.quad);
    // Two counter-clockwise triangles forming a square one unit wide, centred on the origin. They
    // share the diagonal from (-0.5, -0.5) to (0.5, 0.5), giving six corners and no index buffer.
    const float corners[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
    glBufferData(GL_ARRAY_BUFFER, sizeof(corners), corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenBuffers(1, &particle_.buffer);
    // Unbinds the vertex array so that later attribute or index buffer calls cannot alter the
    // particle layout by accident.
    glBindVertexArray(0);
}

void GlResources::BuildTextures() {
    glGenTextures(kRenderTextureCount, textures_.data());
    for (int i = 0; i < kRenderTextureCount; ++i) {
        TextureImage img;
        // Texture i is made from name i, which is what lets GeneratedTexture use the slot from
        // IndexOf directly.
        TextureImage::Generate(TextureImage::kNames[i], img);
        glBindTexture(GL_TEXTURE_2D, textures_[static_cast<size_t>(i)]);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, img.width, img.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
        // Has to follow the upload of level 0, from which the smaller levels are made. The
        // minifying filter below reads those levels, and without them the texture would be
        // incomplete.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Repeat: tiled lines run u far past 1.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    }
}

void GlResources::BuildShadowMap() {
    glGenTextures(1, &shadowMap_.depth);
    glBindTexture(GL_TEXTURE_2D, shadowMap_.depth);
    // The null pointer reserves storage without filling it. There is only one level, so the
    // minifying filter is set to a kind that needs no mipmaps, unlike GL's default.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, ShadowMap::kSize, ShadowMap::kSize, 0, GL_DEPTH_COMPONENT,
                 GL_UNSIGNED_INT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Sampling now returns the outcome of a depth comparison instead of the stored depth. With
    // GL_LEQUAL, a reference of 0.4 against a stored 0.5 passes and gives 1, while 0.6 fails and
    // gives 0.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    glBindTexture(GL_TEXTURE_2D, 0);
    // Ensure runs in the middle of a frame, so the caller's draw framebuffer is saved and bound
    // again below; it need not be 0.
    GLint previous = 0;
    glGetIntegerv(GL_DRAW_FRAMEBUFFER_BINDING, &previous);
    glGenFramebuffers(1, &shadowMap_.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowMap_.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowMap_.depth, 0);
    // There is no colour attachment, so drawing and reading colour are both turned off; some GL
    // versions would otherwise call the framebuffer incomplete.
    const GLenum none = GL_NONE;
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previous));
    if (!complete) {
        // Drawing goes on without shadows rather than not at all.
        Log::Warning("renderer: the shadow map framebuffer is incomplete; shadows are off");
        glDeleteFramebuffers(1, &shadowMap_.framebuffer);
        shadowMap_.framebuffer = 0;
    }
}

} // namespace sb
