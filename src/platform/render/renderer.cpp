#include "platform/render/renderer.h"

#include "platform/core/game_object.h"
#include "platform/core/log.h"
#include "platform/core/mesh.h"
#include "platform/core/transform.h"
#include "platform/input/input.h"
#include "platform/render/gl_context.h"
#include "platform/render/image_io.h"
#include "platform/render/render_shaders.h"
#include "platform/render/ribbon.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/light.h"
#include "platform/render/scene/line_renderer.h"
#include "platform/render/scene/lod_group.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/render/scene/particle_system.h"

#include <GLES3/gl3.h>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/geometric.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>
#include <limits>
#include <unordered_map>

namespace Engine {

namespace {

namespace Flags = RenderShaders;

constexpr int kShadowMapSize = 2048;
constexpr float kMiterReach = 1.5f; // how far past half its width a ribbon corner may reach

// A plane as (normal, distance): inside where dot(normal, p) + distance >= 0.
struct Frustum {
    std::array<glm::vec4, 6> planes;

    // Gribb and Hartmann: the planes are sums and differences of the matrix rows, for GL's
    // -1..1 clip volume.
    explicit Frustum(const glm::mat4& m) {
        const glm::vec4 row0{m[0][0], m[1][0], m[2][0], m[3][0]};
        const glm::vec4 row1{m[0][1], m[1][1], m[2][1], m[3][1]};
        const glm::vec4 row2{m[0][2], m[1][2], m[2][2], m[3][2]};
        const glm::vec4 row3{m[0][3], m[1][3], m[2][3], m[3][3]};
        planes = {row3 + row0, row3 - row0, row3 + row1, row3 - row1, row3 + row2, row3 - row2};
        for (glm::vec4& plane : planes) {
            const float length = glm::length(glm::vec3(plane));
            if (length > 0.0f) {
                plane /= length;
            }
        }
    }

    bool Intersects(const Bounds& box) const {
        for (const glm::vec4& plane : planes) {
            const glm::vec3 normal(plane);
            // The box corner furthest along the plane's normal.
            const float reach = glm::dot(glm::abs(normal), box.extents);
            if (glm::dot(normal, box.center) + plane.w + reach < 0.0f) {
                return false;
            }
        }
        return true;
    }
};

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

Bounds TransformBounds(const Bounds& local, const glm::mat4& model) {
    // Arvo: the world box of a transformed box from the absolute rotation-scale part.
    const glm::vec3 center = glm::vec3(model * glm::vec4(local.center, 1.0f));
    glm::vec3 extents{0.0f};
    for (int axis = 0; axis < 3; ++axis) {
        extents += glm::abs(glm::vec3(model[axis])) * local.extents[axis];
    }
    return {center, extents};
}

std::uint8_t ToByte(float value) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * 255.0f));
}

std::string GlErrorText(GLenum error) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(error));
    return text;
}

struct MeshVertex {
    float position[3];
    float normal[3];
    std::uint8_t color[4];
    float uv[2];
};
static_assert(sizeof(MeshVertex) == 36);

struct StreamVertex {
    float position[3];
    std::uint8_t color[4];
    float uv[2];
};
static_assert(sizeof(StreamVertex) == 24);

struct Instance {
    float model[16];
    float normal[9];
    float color[4];
};
static_assert(sizeof(Instance) == 116);

StreamVertex MakeStream(const glm::vec3& position, const Color& color, const glm::vec2& uv) {
    return {{position.x, position.y, position.z},
            {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)},
            {uv.x, uv.y}};
}

Instance MakeInstance(const glm::mat4& model, const Color& color) {
    Instance instance{};
    std::memcpy(instance.model, glm::value_ptr(model), sizeof instance.model);
    const glm::mat3 linear(model);
    // Normals follow the inverse transpose; a flattened object keeps its plain rotation.
    glm::mat3 normal = std::fabs(glm::determinant(linear)) > 1e-12f
                           ? glm::transpose(glm::inverse(linear))
                           : linear;
    std::memcpy(instance.normal, glm::value_ptr(normal), sizeof instance.normal);
    instance.color[0] = color.r;
    instance.color[1] = color.g;
    instance.color[2] = color.b;
    instance.color[3] = color.a;
    return instance;
}

GLuint Compile(GLenum type, const char* source, const char* name) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = GL_FALSE;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok != GL_TRUE) {
        char info[2048] = {};
        glGetShaderInfoLog(shader, sizeof info, nullptr, info);
        Log::Error(std::string("Renderer: shader ") + name + " does not compile: " + info);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

GLuint Link(const char* vertex, const char* fragment, const char* name) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, name);
    if (vs == 0 || fs == 0) {
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = GL_FALSE;
    glGetProgramiv(program, GL_LINK_STATUS, &ok);
    if (ok != GL_TRUE) {
        char info[2048] = {};
        glGetProgramInfoLog(program, sizeof info, nullptr, info);
        Log::Error(std::string("Renderer: program ") + name + " does not link: " + info);
        glDeleteProgram(program);
        return 0;
    }
    return program;
}

// What a mesh draws with apart from its colour: renderers that agree on it share a batch.
struct SurfaceState {
    int flags = 0;
    const Texture* texture = nullptr;
    glm::vec2 textureScale{1.0f};
    Material::Grid grid;
    Material::DepthTint tint;
    bool operator==(const SurfaceState&) const = default;
};

SurfaceState StateOf(const Material& material, bool receiveShadows, bool shadowsOn) {
    SurfaceState state;
    int flags = 0;
    flags |= material.vertexColors ? Flags::kVertexColors : 0;
    flags |= material.unlit ? Flags::kUnlit : 0;
    flags |= material.flatShading ? Flags::kFlat : 0;
    flags |= material.texture ? Flags::kTexture : 0;
    flags |= material.grid.enabled ? Flags::kGrid : 0;
    flags |= material.depthTint.enabled ? Flags::kTint : 0;
    flags |= receiveShadows && shadowsOn && !material.unlit ? Flags::kShadows : 0;
    flags |= material.doubleSided ? Flags::kDoubleSided : 0;
    state.flags = flags;
    state.texture = material.texture.get();
    state.textureScale = material.textureScale;
    if (material.grid.enabled) {
        state.grid = material.grid;
    }
    if (material.depthTint.enabled) {
        state.tint = material.depthTint;
    }
    return state;
}

// The renderer's own record of a mesh: bounds and validity per version, and its GPU copy.
struct MeshEntry {
    std::weak_ptr<Mesh> owner;
    std::uint64_t version = std::numeric_limits<std::uint64_t>::max();
    Bounds bounds;
    bool drawable = false;
    std::int64_t triangles = 0;
    // GPU copy, in the renderer's context.
    std::uint64_t gpuVersion = std::numeric_limits<std::uint64_t>::max();
    GLuint vao = 0;
    GLuint vertexBuffer = 0;
    GLuint indexBuffer = 0;
    std::size_t vertexBytes = 0;
    std::size_t indexBytes = 0;
    GLsizei indexCount = 0;
};

struct TextureEntry {
    std::weak_ptr<Texture> owner;
    std::uint64_t version = std::numeric_limits<std::uint64_t>::max();
    bool repeat = false;
    bool mipmaps = false;
    bool smooth = true;
    GLuint texture = 0;
};

// One drawable in this frame, with what its kind needs.
struct FrameItem {
    Drawable* drawable = nullptr;
    MeshRenderer* mesh = nullptr;
    LineRenderer* line = nullptr;
    ParticleSystem* particles = nullptr;
    MeshEntry* meshEntry = nullptr;
    const Mesh* meshData = nullptr; // held by the renderer's MeshFilter through the frame
    glm::mat4 model{1.0f};
    Bounds bounds;
};

} // namespace

struct Renderer::Impl {
    GlContext* context = nullptr;
    std::uint64_t contextId = 0;
    bool saidNoGl = false;
    bool glReady = false;
    bool glFailed = false;

    std::vector<Overlay*> overlays;
    Draw2D draw2D;
    FrameStats stats;

    std::unordered_map<const Mesh*, MeshEntry> meshes;
    std::unordered_map<const Texture*, TextureEntry> textures;
    std::vector<FrameItem> items;
    std::vector<FrameItem*> visible;

    // GL objects.
    GLuint litProgram = 0;
    GLuint depthProgram = 0;
    GLuint streamProgram = 0;
    GLuint instanceBuffer = 0;
    GLuint streamVao = 0;
    GLuint streamVertices = 0;
    GLuint streamIndices = 0;
    GLuint whiteTexture = 0;
    GLuint shadowTexture = 0;
    GLuint shadowFramebuffer = 0;
    GLuint targetFramebuffer = 0; // 0: the context's own
    bool pictureAlpha = false;

    struct LitUniforms {
        GLint viewProj, shadowMatrix, normalOffset, flags, cameraPosition, sunDirection, sunColor,
            ambientSky, ambientGround, texture, textureScale, gridColor, grid, tintColor, tint,
            shadowMap, shadowStrength, shadowTexel;
    } lit{};
    GLint depthViewProj = -1;
    GLint streamViewProj = -1;
    GLint streamTexture = -1;
    GLint streamMode = -1;

    // Scratch kept between frames so steady frames do not allocate.
    std::vector<Instance> instances;
    std::vector<StreamVertex> streamVertexData;
    std::vector<std::uint32_t> streamIndexData;
    Ribbon ribbon;

    explicit Impl(GlContext* target) : context(target) {
        if (context != nullptr) {
            contextId = context->Id();
        }
    }

    ~Impl() { ReleaseGl(); }

    int Width() const { return context != nullptr ? context->Width() : Screen::width(); }
    int Height() const { return context != nullptr ? context->Height() : Screen::height(); }

    bool OurContextCurrent() const {
        const GlContext* current = GlContext::Current();
        return current != nullptr && contextId != 0 && current->Id() == contextId;
    }

    // ---- Set-up -------------------------------------------------------------------------------

    bool PrepareGl() {
        if (context == nullptr || glFailed) {
            if (!saidNoGl) {
                Log::Info(context == nullptr
                              ? "Renderer: no GL context; frames are culled but not drawn"
                              : "Renderer: GL set-up failed; frames are culled but not drawn");
                saidNoGl = true;
            }
            return false;
        }
        if (!OurContextCurrent() && !context->MakeCurrent()) {
            return false;
        }
        if (!glReady && !InitGl()) {
            glFailed = true;
            ReleaseGl();
            return PrepareGl();
        }
        return true;
    }

    bool InitGl() {
        litProgram = Link(RenderShaders::kLitVertex, RenderShaders::kLitFragment, "lit");
        depthProgram = Link(RenderShaders::kDepthVertex, RenderShaders::kDepthFragment, "depth");
        streamProgram =
            Link(RenderShaders::kStreamVertex, RenderShaders::kStreamFragment, "stream");
        if (litProgram == 0 || depthProgram == 0 || streamProgram == 0) {
            return false;
        }
        auto at = [this](const char* name) { return glGetUniformLocation(litProgram, name); };
        lit = {at("u_viewProj"),  at("u_shadowMatrix"),   at("u_normalOffset"),
               at("u_flags"),     at("u_cameraPosition"), at("u_sunDirection"),
               at("u_sunColor"),  at("u_ambientSky"),     at("u_ambientGround"),
               at("u_texture"),   at("u_textureScale"),   at("u_gridColor"),
               at("u_grid"),      at("u_tintColor"),      at("u_tint"),
               at("u_shadowMap"), at("u_shadowStrength"), at("u_shadowTexel")};
        depthViewProj = glGetUniformLocation(depthProgram, "u_viewProj");
        streamViewProj = glGetUniformLocation(streamProgram, "u_viewProj");
        streamTexture = glGetUniformLocation(streamProgram, "u_texture");
        streamMode = glGetUniformLocation(streamProgram, "u_mode");

        glGenBuffers(1, &instanceBuffer);
        glGenBuffers(1, &streamVertices);
        glGenBuffers(1, &streamIndices);
        glGenVertexArrays(1, &streamVao);
        glBindVertexArray(streamVao);
        glBindBuffer(GL_ARRAY_BUFFER, streamVertices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, streamIndices);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(StreamVertex),
                              reinterpret_cast<const void*>(offsetof(StreamVertex, position)));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(StreamVertex),
                              reinterpret_cast<const void*>(offsetof(StreamVertex, color)));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(StreamVertex),
                              reinterpret_cast<const void*>(offsetof(StreamVertex, uv)));
        glBindVertexArray(0);

        const std::uint8_t white[4] = {255, 255, 255, 255};
        glGenTextures(1, &whiteTexture);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);

        glGenTextures(1, &shadowTexture);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glTexStorage2D(GL_TEXTURE_2D, 1, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &shadowFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTexture,
                               0);
        const GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        const GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        context->BindDefaultFramebuffer();
        if (status != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("Renderer: the shadow map framebuffer is not usable (status " +
                       GlErrorText(status) + ")");
            return false;
        }
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            Log::Error("Renderer: GL error " + GlErrorText(error) + " during set-up");
            return false;
        }
        glReady = true;
        return true;
    }

    void ReleaseGl() {
        const bool current = OurContextCurrent();
        if (current) {
            for (auto& [key, entry] : meshes) {
                DeleteMeshGpu(entry);
            }
            for (auto& [key, entry] : textures) {
                glDeleteTextures(1, &entry.texture);
            }
            glDeleteProgram(litProgram);
            glDeleteProgram(depthProgram);
            glDeleteProgram(streamProgram);
            glDeleteBuffers(1, &instanceBuffer);
            glDeleteBuffers(1, &streamVertices);
            glDeleteBuffers(1, &streamIndices);
            glDeleteVertexArrays(1, &streamVao);
            glDeleteTextures(1, &whiteTexture);
            glDeleteTextures(1, &shadowTexture);
            glDeleteFramebuffers(1, &shadowFramebuffer);
        }
        // Without our context current the objects die with the context itself.
        for (auto& [key, entry] : meshes) {
            entry.vao = entry.vertexBuffer = entry.indexBuffer = 0;
            entry.gpuVersion = std::numeric_limits<std::uint64_t>::max();
        }
        textures.clear();
        litProgram = depthProgram = streamProgram = 0;
        instanceBuffer = streamVertices = streamIndices = streamVao = 0;
        whiteTexture = shadowTexture = shadowFramebuffer = 0;
        glReady = false;
    }

    static void DeleteMeshGpu(MeshEntry& entry) {
        if (entry.vao != 0) {
            glDeleteVertexArrays(1, &entry.vao);
            glDeleteBuffers(1, &entry.vertexBuffer);
            glDeleteBuffers(1, &entry.indexBuffer);
        }
        entry.vao = entry.vertexBuffer = entry.indexBuffer = 0;
        entry.vertexBytes = entry.indexBytes = 0;
        entry.gpuVersion = std::numeric_limits<std::uint64_t>::max();
    }

    // ---- Caches -------------------------------------------------------------------------------

    MeshEntry& EntryFor(const MeshPtr& mesh) {
        MeshEntry& entry = meshes[mesh.get()];
        if (entry.owner.lock() != mesh) {
            // A new mesh, or a new one at a freed one's address: start over.
            if (glReady && OurContextCurrent()) {
                DeleteMeshGpu(entry);
            }
            entry = MeshEntry{};
            entry.owner = mesh;
        }
        if (entry.version != mesh->version()) {
            entry.version = mesh->version();
            Measure(*mesh, entry);
        }
        return entry;
    }

    // Bounds from the vertices themselves, so a mesh whose owner forgot RecalculateBounds is
    // still culled right; triangles checked once per change so no GPU read goes out of range.
    static void Measure(const Mesh& mesh, MeshEntry& entry) {
        const auto& vertices = mesh.vertices();
        const auto& triangles = mesh.triangles();
        entry.drawable = false;
        entry.triangles = 0;
        bool any = false;
        glm::vec3 low{0.0f};
        glm::vec3 high{0.0f};
        for (const glm::vec3& v : vertices) {
            if (!Finite(v)) {
                continue;
            }
            low = any ? glm::min(low, v) : v;
            high = any ? glm::max(high, v) : v;
            any = true;
        }
        entry.bounds = Bounds::FromMinMax(low, high);
        if (!any || triangles.empty() || triangles.size() % 3 != 0) {
            return;
        }
        // Mesh keeps its triangles inside its vertices, so every index can be drawn.
        entry.drawable = true;
        entry.triangles = static_cast<std::int64_t>(triangles.size() / 3);
    }

    void UploadMesh(const Mesh& mesh, MeshEntry& entry) {
        if (entry.gpuVersion == entry.version && entry.vao != 0) {
            return;
        }
        const auto& positions = mesh.vertices();
        const std::size_t count = positions.size();
        std::vector<glm::vec3> computedNormals;
        const std::vector<glm::vec3>* normals = &mesh.normals();
        if (normals->size() != count) {
            computedNormals = SmoothNormals(mesh);
            normals = &computedNormals;
        }
        const bool hasColors = mesh.colors().size() == count;
        const bool hasUv = mesh.uv().size() == count;
        std::vector<MeshVertex> data(count);
        for (std::size_t i = 0; i < count; ++i) {
            MeshVertex& out = data[i];
            const glm::vec3& p = positions[i];
            const glm::vec3& n = (*normals)[i];
            out.position[0] = p.x;
            out.position[1] = p.y;
            out.position[2] = p.z;
            out.normal[0] = n.x;
            out.normal[1] = n.y;
            out.normal[2] = n.z;
            const Color c = hasColors ? mesh.colors()[i] : Color::White();
            out.color[0] = ToByte(c.r);
            out.color[1] = ToByte(c.g);
            out.color[2] = ToByte(c.b);
            out.color[3] = ToByte(c.a);
            const glm::vec2 uv = hasUv ? mesh.uv()[i] : glm::vec2(0.0f);
            out.uv[0] = uv.x;
            out.uv[1] = uv.y;
        }
        const auto& indices = mesh.triangles();
        const std::size_t vertexBytes = data.size() * sizeof(MeshVertex);
        const std::size_t indexBytes = indices.size() * sizeof(std::int32_t);

        if (entry.vao == 0) {
            glGenVertexArrays(1, &entry.vao);
            glGenBuffers(1, &entry.vertexBuffer);
            glGenBuffers(1, &entry.indexBuffer);
            glBindVertexArray(entry.vao);
            glBindBuffer(GL_ARRAY_BUFFER, entry.vertexBuffer);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, entry.indexBuffer);
            const auto stride = static_cast<GLsizei>(sizeof(MeshVertex));
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offsetof(MeshVertex, position)));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offsetof(MeshVertex, normal)));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                                  reinterpret_cast<const void*>(offsetof(MeshVertex, color)));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 2, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offsetof(MeshVertex, uv)));
            for (GLuint location = 4; location <= 11; ++location) {
                glEnableVertexAttribArray(location);
                glVertexAttribDivisor(location, 1);
            }
        } else {
            glBindVertexArray(entry.vao);
            glBindBuffer(GL_ARRAY_BUFFER, entry.vertexBuffer);
        }
        // Same size: write in place (the play plane after a cut); else reallocate.
        if (vertexBytes == entry.vertexBytes) {
            glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(vertexBytes), data.data());
        } else {
            glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertexBytes), data.data(),
                         entry.gpuVersion == std::numeric_limits<std::uint64_t>::max()
                             ? GL_STATIC_DRAW
                             : GL_DYNAMIC_DRAW);
            entry.vertexBytes = vertexBytes;
        }
        if (indexBytes == entry.indexBytes) {
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(indexBytes),
                            indices.data());
        } else {
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexBytes),
                         indices.data(), GL_STATIC_DRAW);
            entry.indexBytes = indexBytes;
        }
        glBindVertexArray(0);
        entry.indexCount = static_cast<GLsizei>(indices.size());
        entry.gpuVersion = entry.version;
    }

    static std::vector<glm::vec3> SmoothNormals(const Mesh& mesh) {
        const auto& v = mesh.vertices();
        const auto& t = mesh.triangles();
        std::vector<glm::vec3> normals(v.size(), glm::vec3(0.0f));
        for (std::size_t i = 0; i + 2 < t.size(); i += 3) {
            const auto a = static_cast<std::size_t>(t[i]);
            const auto b = static_cast<std::size_t>(t[i + 1]);
            const auto c = static_cast<std::size_t>(t[i + 2]);
            const glm::vec3 face = glm::cross(v[b] - v[a], v[c] - v[a]);
            normals[a] += face;
            normals[b] += face;
            normals[c] += face;
        }
        for (glm::vec3& n : normals) {
            const float length = glm::length(n);
            n = length > 0.0f && std::isfinite(length) ? n / length : glm::vec3(0, 1, 0);
        }
        return normals;
    }

    GLuint TextureFor(const TexturePtr& texture) {
        if (!texture) {
            return whiteTexture;
        }
        TextureEntry& entry = textures[texture.get()];
        if (entry.owner.lock() != texture) {
            if (entry.texture != 0) {
                glDeleteTextures(1, &entry.texture);
            }
            entry = TextureEntry{};
            entry.owner = texture;
        }
        const bool flagsChanged = entry.repeat != texture->repeat ||
                                  entry.mipmaps != texture->mipmaps ||
                                  entry.smooth != texture->smooth;
        if (entry.texture == 0) {
            glGenTextures(1, &entry.texture);
        }
        glBindTexture(GL_TEXTURE_2D, entry.texture);
        if (entry.version != texture->version()) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, texture->width(), texture->height(), 0,
                         GL_RGBA, GL_UNSIGNED_BYTE, texture->pixels().data());
            if (texture->mipmaps) {
                glGenerateMipmap(GL_TEXTURE_2D);
            }
        } else if (flagsChanged && texture->mipmaps && !entry.mipmaps) {
            glGenerateMipmap(GL_TEXTURE_2D);
        }
        if (entry.version != texture->version() || flagsChanged) {
            const GLint wrap = texture->repeat ? GL_REPEAT : GL_CLAMP_TO_EDGE;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, wrap);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, wrap);
            const GLint mag = texture->smooth ? GL_LINEAR : GL_NEAREST;
            const GLint min = texture->mipmaps ? (texture->smooth ? GL_LINEAR_MIPMAP_LINEAR
                                                                  : GL_NEAREST_MIPMAP_NEAREST)
                                               : mag;
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, mag);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, min);
            entry.version = texture->version();
            entry.repeat = texture->repeat;
            entry.mipmaps = texture->mipmaps;
            entry.smooth = texture->smooth;
        }
        return entry.texture;
    }

    // Drops what belongs to meshes and textures that no longer exist.
    void Sweep() {
        const bool gl = glReady && OurContextCurrent();
        for (auto it = meshes.begin(); it != meshes.end();) {
            if (it->second.owner.expired()) {
                if (gl) {
                    DeleteMeshGpu(it->second);
                }
                it = meshes.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = textures.begin(); it != textures.end();) {
            if (it->second.owner.expired()) {
                if (gl && it->second.texture != 0) {
                    glDeleteTextures(1, &it->second.texture);
                }
                it = textures.erase(it);
            } else {
                ++it;
            }
        }
    }

    // ---- Frame --------------------------------------------------------------------------------

    void Simulate(float deltaTime) {
        for (Drawable* drawable : Drawable::All()) {
            if (auto* system = dynamic_cast<ParticleSystem*>(drawable);
                system != nullptr && system->isActiveAndEnabled()) {
                system->Simulate(deltaTime);
            }
        }
    }

    // `frame`: the frame's own pass, which starts every drawable's visibility afresh; pictures
    // drawn between frames leave it as the frame left it.
    void Collect(bool frame) {
        items.clear();
        for (Drawable* drawable : Drawable::All()) {
            if (frame) {
                drawable->m_visible = false;
            }
            drawable->m_drawable = false;
            drawable->m_lodMark = 0;
            if (!drawable->isActiveAndEnabled()) {
                continue;
            }
            FrameItem item;
            item.drawable = drawable;
            if (auto* renderer = dynamic_cast<MeshRenderer*>(drawable)) {
                const MeshPtr mesh = renderer->sharedMesh();
                if (!mesh) {
                    continue;
                }
                MeshEntry& entry = EntryFor(mesh);
                if (!entry.drawable) {
                    continue;
                }
                item.mesh = renderer;
                item.meshEntry = &entry;
                item.meshData = mesh.get();
                item.model = renderer->transform().localToWorldMatrix();
                item.bounds = TransformBounds(entry.bounds, item.model);
            } else if (auto* line = dynamic_cast<LineRenderer*>(drawable)) {
                if (!LineBounds(*line, item.bounds)) {
                    continue;
                }
                item.line = line;
            } else if (auto* system = dynamic_cast<ParticleSystem*>(drawable)) {
                if (!ParticleBounds(*system, item.bounds)) {
                    continue;
                }
                item.particles = system;
            } else {
                continue;
            }
            if (!Finite(item.bounds.center) || !Finite(item.bounds.extents)) {
                continue;
            }
            drawable->m_worldBounds = item.bounds;
            drawable->m_drawable = true;
            items.push_back(item);
        }
    }

    static bool LineBounds(const LineRenderer& line, Bounds& out) {
        const auto& positions = line.GetPositions();
        if (positions.size() < 2) {
            return false;
        }
        const glm::mat4 toWorld =
            line.useWorldSpace ? glm::mat4(1.0f) : line.transform().localToWorldMatrix();
        bool any = false;
        glm::vec3 low{0.0f};
        glm::vec3 high{0.0f};
        for (const glm::vec3& local : positions) {
            const glm::vec3 p =
                line.useWorldSpace ? local : glm::vec3(toWorld * glm::vec4(local, 1));
            if (!Finite(p)) {
                continue;
            }
            low = any ? glm::min(low, p) : p;
            high = any ? glm::max(high, p) : p;
            any = true;
        }
        if (!any) {
            return false;
        }
        const float reach =
            std::max(std::fabs(line.startWidth), std::fabs(line.endWidth)) * 0.5f * kMiterReach;
        out = Bounds::FromMinMax(low - glm::vec3(reach), high + glm::vec3(reach));
        return true;
    }

    static bool ParticleBounds(const ParticleSystem& system, Bounds& out) {
        bool any = false;
        glm::vec3 low{0.0f};
        glm::vec3 high{0.0f};
        for (const Particle& particle : system.particles()) {
            const float half = std::fabs(system.SizeOf(particle)) * 0.5f;
            const glm::vec3 p = particle.position;
            if (!Finite(p) || !std::isfinite(half)) {
                continue;
            }
            low = any ? glm::min(low, p - half) : p - half;
            high = any ? glm::max(high, p + half) : p + half;
            any = true;
        }
        if (!any) {
            return false;
        }
        out = Bounds::FromMinMax(low, high);
        return true;
    }

    static bool InMask(const Camera& camera, const Drawable& drawable) {
        const int layer = drawable.gameObject().layer();
        if (layer < 0 || layer > 31) {
            return camera.cullingMask == Layers::AllLayers;
        }
        return (static_cast<unsigned>(camera.cullingMask) >> static_cast<unsigned>(layer)) & 1u;
    }

    void ChooseLevels(const Camera& camera, const glm::vec3& eye) {
        const float tanHalf =
            std::tan(glm::radians(std::clamp(camera.fieldOfView, 0.01f, 179.0f)) * 0.5f);
        for (LODGroup* group : LODGroup::All()) {
            if (!group->isActiveAndEnabled()) {
                continue;
            }
            const auto& lods = group->GetLODs();
            glm::vec3 center{0.0f};
            float size = 0.0f;
            bool measured = false;
            if (group->size > 0.0f) {
                const glm::vec3 scale = glm::abs(group->transform().lossyScale());
                center = group->transform().TransformPoint(group->localReferencePoint);
                size = group->size * std::max({scale.x, scale.y, scale.z});
                measured = true;
            } else {
                Bounds all;
                for (const LOD& lod : lods) {
                    for (const Ref<Drawable>& renderer : lod.renderers) {
                        const Drawable* d = renderer.Get();
                        if (d == nullptr || !d->m_drawable) {
                            continue;
                        }
                        if (!measured) {
                            all = d->m_worldBounds;
                        } else {
                            all.Encapsulate(d->m_worldBounds.min());
                            all.Encapsulate(d->m_worldBounds.max());
                        }
                        measured = true;
                    }
                }
                const glm::vec3 extent = all.size();
                center = all.center;
                size = std::max({extent.x, extent.y, extent.z});
            }
            int chosen = -1;
            if (measured) {
                const float distance = glm::length(center - eye);
                const float relative = distance > 1e-4f ? size / (2.0f * distance * tanHalf)
                                                        : std::numeric_limits<float>::infinity();
                for (std::size_t i = 0; i < lods.size(); ++i) {
                    if (relative >= lods[i].screenRelativeTransitionHeight) {
                        chosen = static_cast<int>(i);
                        break;
                    }
                }
            }
            group->m_current = chosen;
            for (std::size_t i = 0; i < lods.size(); ++i) {
                for (const Ref<Drawable>& renderer : lods[i].renderers) {
                    Drawable* d = renderer.Get();
                    if (d == nullptr) {
                        continue;
                    }
                    if (static_cast<int>(i) == chosen) {
                        d->m_lodMark = 2;
                    } else if (d->m_lodMark == 0) {
                        d->m_lodMark = 1;
                    }
                }
            }
        }
    }

    // Chooses the levels of detail for the camera and fills `visible` with what it draws;
    // `frame` marks those as visible. Returns the camera's view-projection.
    glm::mat4 Cull(Camera& camera, float aspect, bool frame) {
        const glm::vec3 eye = camera.transform().position();
        const glm::mat4 viewProj = camera.ProjectionMatrix(aspect) * camera.worldToCameraMatrix();
        const Frustum frustum(viewProj);
        for (FrameItem& item : items) {
            item.drawable->m_lodMark = 0;
        }
        ChooseLevels(camera, eye);
        visible.clear();
        for (FrameItem& item : items) {
            Drawable& d = *item.drawable;
            if (d.m_lodMark == 1 || !InMask(camera, d) || !frustum.Intersects(item.bounds)) {
                continue;
            }
            if (frame) {
                d.m_visible = true;
            }
            visible.push_back(&item);
        }
        return viewProj;
    }

    // The picture one camera sees, drawn into an offscreen target of its own.
    TexturePtr Picture(Camera& camera, int width, int height) {
        if (width < 1 || height < 1 || width > 4096 || height > 4096) {
            Log::Error("Renderer: a picture of " + std::to_string(width) + "x" +
                       std::to_string(height) + " is not drawn (1 to 4096 on a side)");
            return nullptr;
        }
        if (context == nullptr || glFailed) {
            Log::Error("Renderer: no GL context to draw a picture with");
            return nullptr;
        }
        if (!PrepareGl()) {
            return nullptr;
        }
        GLuint framebuffer = 0;
        GLuint buffers[2] = {0, 0};
        glGenFramebuffers(1, &framebuffer);
        glGenRenderbuffers(2, buffers);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers[0]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, buffers[1]);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER,
                                  buffers[0]);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  buffers[1]);
        TexturePtr picture;
        if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
            Log::Error("Renderer: no offscreen target of " + std::to_string(width) + "x" +
                       std::to_string(height) + " for a picture");
        } else {
            const float aspect = static_cast<float>(width) / static_cast<float>(height);
            Collect(false);
            const glm::mat4 viewProj = Cull(camera, aspect, false);
            targetFramebuffer = framebuffer;
            pictureAlpha = true;
            DrawCamera(camera, viewProj, aspect, width, height);
            targetFramebuffer = 0;
            pictureAlpha = false;
            const std::size_t rowBytes = static_cast<std::size_t>(width) * 4;
            std::vector<std::uint8_t> pixels(rowBytes * static_cast<std::size_t>(height));
            glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer);
            glPixelStorei(GL_PACK_ALIGNMENT, 4);
            glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
            // GL reads the bottom row first; pictures keep the top row first.
            std::vector<std::uint8_t> row(rowBytes);
            for (int y = 0; y < height / 2; ++y) {
                std::uint8_t* top = pixels.data() + static_cast<std::size_t>(y) * rowBytes;
                std::uint8_t* bottom =
                    pixels.data() + static_cast<std::size_t>(height - 1 - y) * rowBytes;
                std::memcpy(row.data(), top, rowBytes);
                std::memcpy(top, bottom, rowBytes);
                std::memcpy(bottom, row.data(), rowBytes);
            }
            picture = Texture::Create(width, height, std::move(pixels),
                                      "Picture of " + camera.gameObject().name());
        }
        glDeleteFramebuffers(1, &framebuffer);
        glDeleteRenderbuffers(2, buffers);
        context->BindDefaultFramebuffer();
        glBindVertexArray(0);
        glUseProgram(0);
        return picture;
    }

    void BindTarget() {
        if (targetFramebuffer != 0) {
            glBindFramebuffer(GL_FRAMEBUFFER, targetFramebuffer);
        } else {
            context->BindDefaultFramebuffer();
        }
    }

    void Render() {
        stats = {};
        const bool gl = PrepareGl();
        const int width = std::max(1, Width());
        const int height = std::max(1, Height());
        const float aspect = static_cast<float>(width) / static_cast<float>(height);

        Collect(true);
        std::vector<Camera*> cameras = Camera::allCameras();
        std::stable_sort(cameras.begin(), cameras.end(),
                         [](const Camera* a, const Camera* b) { return a->depth < b->depth; });
        stats.cameras = static_cast<int>(cameras.size());

        if (gl) {
            context->BindDefaultFramebuffer();
            glViewport(0, 0, width, height);
            if (cameras.empty()) {
                // Nothing looks at the scene: a black screen, as engines show it.
                glDisable(GL_SCISSOR_TEST);
                glDepthMask(GL_TRUE);
                glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
                glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            }
        }
        for (Camera* camera : cameras) {
            const glm::mat4 viewProj = Cull(*camera, aspect, true);
            if (gl) {
                DrawCamera(*camera, viewProj, aspect, width, height);
            }
        }
        for (const FrameItem& item : items) {
            stats.visible += item.drawable->m_visible ? 1 : 0;
        }

        draw2D.Begin(width, height);
        const std::vector<Overlay*> snapshot = overlays;
        for (Overlay* overlay : snapshot) {
            // One overlay may remove another while drawing.
            if (std::find(overlays.begin(), overlays.end(), overlay) != overlays.end()) {
                overlay->DrawOverlay(draw2D);
            }
        }
        if (gl) {
            DrawBatch2D(width, height);
            glBindVertexArray(0);
            glUseProgram(0);
            const GLenum error = glGetError();
            if (error != GL_NO_ERROR) {
                Log::Error("Renderer: GL error " + GlErrorText(error) + " in a frame");
            }
        }
    }

    // ---- Drawing ------------------------------------------------------------------------------

    struct SunSetup {
        bool shadows = false;
        glm::mat4 shadowMatrix{1.0f};
        float texel = 0.0f;
        float normalOffset = 0.0f;
    };

    SunSetup DrawShadowMap(const Camera& camera, const Light& light, float aspect) {
        SunSetup sun;
        const glm::vec3 direction = glm::normalize(light.transform().forward());
        // The sphere around the part of the view that gets shadows: it does not change size as
        // the camera turns, so the shadow map's texels stay put.
        const float nearPlane = std::max(camera.nearClipPlane, 1e-3f);
        const float farPlane = std::clamp(light.shadowDistance, nearPlane + 1.0f,
                                          std::max(camera.farClipPlane, nearPlane + 1.0f));
        const float tanHalf =
            std::tan(glm::radians(std::clamp(camera.fieldOfView, 0.01f, 179.0f)) * 0.5f);
        const glm::mat4 toWorld = camera.cameraToWorldMatrix();
        glm::vec3 corners[8];
        int at = 0;
        for (float depth : {nearPlane, farPlane}) {
            const float h = depth * tanHalf;
            const float w = h * aspect;
            for (float sy : {-1.0f, 1.0f}) {
                for (float sx : {-1.0f, 1.0f}) {
                    corners[at++] = glm::vec3(toWorld * glm::vec4(sx * w, sy * h, depth, 1.0f));
                }
            }
        }
        glm::vec3 center{0.0f};
        for (const glm::vec3& c : corners) {
            center += c / 8.0f;
        }
        float radius = 0.0f;
        for (const glm::vec3& c : corners) {
            radius = std::max(radius, glm::length(c - center));
        }
        radius = std::ceil(radius);
        // Casters behind the view (tall things between the sun and the ground) still count.
        const float back = radius + 60.0f;
        const glm::vec3 up =
            std::fabs(direction.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
        const glm::mat4 view = glm::lookAtLH(center - direction * back, center, up);
        glm::mat4 projection =
            glm::orthoLH_NO(-radius, radius, -radius, radius, 0.0f, back + radius);
        // Snap to whole texels so still shadows do not crawl as the camera moves.
        const glm::vec4 origin = projection * view * glm::vec4(0, 0, 0, 1);
        const glm::vec2 texels = glm::vec2(origin) * (kShadowMapSize * 0.5f);
        const glm::vec2 snap = (glm::round(texels) - texels) / (kShadowMapSize * 0.5f);
        projection[3][0] += snap.x;
        projection[3][1] += snap.y;
        const glm::mat4 lightViewProj = projection * view;
        const Frustum lightFrustum(lightViewProj);

        instances.clear();
        struct Batch {
            MeshEntry* mesh;
            std::size_t first;
            std::size_t count;
        };
        std::vector<FrameItem*> casters;
        for (FrameItem& item : items) {
            if (item.mesh == nullptr || !item.mesh->castShadows ||
                item.mesh->material.transparent || item.drawable->m_lodMark == 1 ||
                !InMask(camera, *item.drawable) || !lightFrustum.Intersects(item.bounds)) {
                continue;
            }
            casters.push_back(&item);
        }
        if (casters.empty()) {
            return sun;
        }
        std::stable_sort(
            casters.begin(), casters.end(),
            [](const FrameItem* a, const FrameItem* b) { return a->meshEntry < b->meshEntry; });
        std::vector<Batch> batches;
        for (FrameItem* item : casters) {
            UploadMesh(*item->meshData, *item->meshEntry);
            if (batches.empty() || batches.back().mesh != item->meshEntry) {
                batches.push_back({item->meshEntry, instances.size(), 0});
            }
            instances.push_back(MakeInstance(item->model, Color::White()));
            ++batches.back().count;
        }
        UploadInstances();

        glBindFramebuffer(GL_FRAMEBUFFER, shadowFramebuffer);
        glViewport(0, 0, kShadowMapSize, kShadowMapSize);
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        glClear(GL_DEPTH_BUFFER_BIT);
        // Both faces: open meshes (the ground) shadow as well as closed ones.
        glDisable(GL_CULL_FACE);
        glEnable(GL_POLYGON_OFFSET_FILL);
        glPolygonOffset(1.5f, 3.0f);
        glUseProgram(depthProgram);
        glUniformMatrix4fv(depthViewProj, 1, GL_FALSE, glm::value_ptr(lightViewProj));
        for (const Batch& batch : batches) {
            BindInstances(*batch.mesh, batch.first);
            glDrawElementsInstanced(GL_TRIANGLES, batch.mesh->indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(batch.count));
            ++stats.drawCalls;
            stats.triangles += batch.mesh->triangles * static_cast<std::int64_t>(batch.count);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glBindVertexArray(0);

        const glm::mat4 toTexture = glm::translate(glm::mat4(1.0f), glm::vec3(0.5f)) *
                                    glm::scale(glm::mat4(1.0f), glm::vec3(0.5f));
        sun.shadows = true;
        sun.shadowMatrix = toTexture * lightViewProj;
        sun.texel = 1.0f / static_cast<float>(kShadowMapSize);
        sun.normalOffset = 2.0f * radius / static_cast<float>(kShadowMapSize) * 1.5f;
        return sun;
    }

    void UploadInstances() {
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        // Orphaning: a fresh store each time, so the GPU never waits for last frame's draws.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
                     instances.data(), GL_STREAM_DRAW);
    }

    void BindInstances(const MeshEntry& mesh, std::size_t first) {
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instanceBuffer);
        const auto stride = static_cast<GLsizei>(sizeof(Instance));
        const std::size_t base = first * sizeof(Instance);
        for (GLuint column = 0; column < 4; ++column) {
            glVertexAttribPointer(4 + column, 4, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(base + offsetof(Instance, model) +
                                                                column * 4 * sizeof(float)));
        }
        for (GLuint column = 0; column < 3; ++column) {
            glVertexAttribPointer(8 + column, 3, GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(base + offsetof(Instance, normal) +
                                                                column * 3 * sizeof(float)));
        }
        glVertexAttribPointer(11, 4, GL_FLOAT, GL_FALSE, stride,
                              reinterpret_cast<const void*>(base + offsetof(Instance, color)));
    }

    void UseSurface(const SurfaceState& state, const Material& material) {
        glUniform1i(lit.flags, state.flags);
        if ((state.flags & Flags::kTexture) != 0) {
            glActiveTexture(GL_TEXTURE0);
            glBindTexture(GL_TEXTURE_2D, TextureFor(material.texture));
            glUniform2f(lit.textureScale, state.textureScale.x, state.textureScale.y);
        }
        if ((state.flags & Flags::kGrid) != 0) {
            const Color& c = state.grid.color;
            glUniform4f(lit.gridColor, c.r, c.g, c.b, c.a);
            glUniform2f(lit.grid, state.grid.spacing, state.grid.lineWidth);
        }
        if ((state.flags & Flags::kTint) != 0) {
            const Color& c = state.tint.color;
            glUniform4f(lit.tintColor, c.r, c.g, c.b, c.a);
            glUniform2f(lit.tint, state.tint.surfaceY, state.tint.depth);
        }
        if ((state.flags & Flags::kDoubleSided) != 0) {
            glDisable(GL_CULL_FACE);
        } else {
            glEnable(GL_CULL_FACE);
        }
    }

    void SetupLit(const Camera& camera, const glm::mat4& viewProj, const SunSetup& sun) {
        glUseProgram(litProgram);
        glUniformMatrix4fv(lit.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
        const glm::vec3 eye = camera.transform().position();
        glUniform3f(lit.cameraPosition, eye.x, eye.y, eye.z);
        const Light* light = Light::main();
        if (light != nullptr) {
            const glm::vec3 direction = glm::normalize(light->transform().forward());
            const float k = std::max(light->intensity, 0.0f);
            glUniform3f(lit.sunDirection, direction.x, direction.y, direction.z);
            glUniform3f(lit.sunColor, light->color.r * k, light->color.g * k, light->color.b * k);
            const Color& sky = light->ambientSkyColor;
            const Color& ground = light->ambientGroundColor;
            glUniform3f(lit.ambientSky, sky.r, sky.g, sky.b);
            glUniform3f(lit.ambientGround, ground.r, ground.g, ground.b);
            glUniform1f(lit.shadowStrength, std::clamp(light->shadowStrength, 0.0f, 1.0f));
        } else {
            // No sun: an even light that shows colours as they are.
            glUniform3f(lit.sunDirection, 0.0f, -1.0f, 0.0f);
            glUniform3f(lit.sunColor, 0.0f, 0.0f, 0.0f);
            glUniform3f(lit.ambientSky, 1.0f, 1.0f, 1.0f);
            glUniform3f(lit.ambientGround, 0.8f, 0.8f, 0.8f);
            glUniform1f(lit.shadowStrength, 0.0f);
        }
        glUniformMatrix4fv(lit.shadowMatrix, 1, GL_FALSE, glm::value_ptr(sun.shadowMatrix));
        glUniform1f(lit.normalOffset, sun.normalOffset);
        glUniform1f(lit.shadowTexel, sun.texel);
        glUniform1i(lit.texture, 0);
        glUniform1i(lit.shadowMap, 1);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, shadowTexture);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, whiteTexture);
    }

    // A transparent thing in the order it is drawn.
    struct Layered {
        FrameItem* item;
        float distance;
    };
    struct StreamRange {
        std::size_t firstIndex;
        std::size_t indexCount;
        int mode;
        bool additive;
    };

    void DrawCamera(const Camera& camera, const glm::mat4& viewProj, float aspect, int width,
                    int height) {
        const Light* light = Light::main();
        SunSetup sun;
        if (light != nullptr && light->shadows && light->intensity > 0.0f &&
            light->shadowStrength > 0.0f) {
            sun = DrawShadowMap(camera, *light, aspect);
        }

        BindTarget();
        glViewport(0, 0, width, height);
        glDisable(GL_SCISSOR_TEST);
        glDepthMask(GL_TRUE);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        switch (camera.clearFlags) {
        case Camera::ClearFlags::SolidColor: {
            const Color& c = camera.backgroundColor;
            // The screen is opaque; a picture keeps the background's alpha (a car on nothing).
            glClearColor(c.r, c.g, c.b, pictureAlpha ? c.a : 1.0f);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            break;
        }
        case Camera::ClearFlags::Depth:
            glClear(GL_DEPTH_BUFFER_BIT);
            break;
        case Camera::ClearFlags::Nothing:
            break;
        }

        // Opaque meshes, grouped into instanced batches of one mesh and one surface.
        struct Opaque {
            FrameItem* item;
            SurfaceState state;
        };
        std::vector<Opaque> opaque;
        std::vector<Layered> layered;
        const glm::vec3 eye = camera.transform().position();
        for (FrameItem* item : visible) {
            if (item->mesh != nullptr && !item->mesh->material.transparent) {
                opaque.push_back(
                    {item, StateOf(item->mesh->material, item->mesh->receiveShadows, sun.shadows)});
            } else {
                layered.push_back({item, glm::length(item->bounds.center - eye)});
            }
        }
        std::stable_sort(opaque.begin(), opaque.end(), [](const Opaque& a, const Opaque& b) {
            if (a.item->meshEntry != b.item->meshEntry) {
                return a.item->meshEntry < b.item->meshEntry;
            }
            if (a.state.flags != b.state.flags) {
                return a.state.flags < b.state.flags;
            }
            return a.state.texture < b.state.texture;
        });
        std::stable_sort(layered.begin(), layered.end(), [](const Layered& a, const Layered& b) {
            if (a.item->drawable->sortingOrder != b.item->drawable->sortingOrder) {
                return a.item->drawable->sortingOrder < b.item->drawable->sortingOrder;
            }
            return a.distance > b.distance;
        });

        instances.clear();
        for (const Opaque& entry : opaque) {
            instances.push_back(MakeInstance(entry.item->model, entry.item->mesh->material.color));
        }
        const std::size_t firstLayered = instances.size();
        for (const Layered& entry : layered) {
            if (entry.item->mesh != nullptr) {
                instances.push_back(
                    MakeInstance(entry.item->model, entry.item->mesh->material.color));
            }
        }
        for (const Opaque& entry : opaque) {
            UploadMesh(*entry.item->meshData, *entry.item->meshEntry);
        }
        for (const Layered& entry : layered) {
            if (entry.item->mesh != nullptr) {
                UploadMesh(*entry.item->meshData, *entry.item->meshEntry);
            }
        }
        UploadInstances();

        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_BLEND);
        glFrontFace(GL_CW); // clockwise from the front, as meshes are wound in left-handed axes
        glCullFace(GL_BACK);
        SetupLit(camera, viewProj, sun);
        for (std::size_t i = 0; i < opaque.size();) {
            std::size_t end = i + 1;
            while (end < opaque.size() &&
                   opaque[end].item->meshEntry == opaque[i].item->meshEntry &&
                   opaque[end].state == opaque[i].state) {
                ++end;
            }
            UseSurface(opaque[i].state, opaque[i].item->mesh->material);
            const MeshEntry& mesh = *opaque[i].item->meshEntry;
            BindInstances(mesh, i);
            glDrawElementsInstanced(GL_TRIANGLES, mesh.indexCount, GL_UNSIGNED_INT, nullptr,
                                    static_cast<GLsizei>(end - i));
            ++stats.drawCalls;
            stats.triangles += mesh.triangles * static_cast<std::int64_t>(end - i);
            i = end;
        }

        if (layered.empty()) {
            return;
        }
        // Lines and particles as one stream of camera-facing geometry, in drawing order.
        streamVertexData.clear();
        streamIndexData.clear();
        std::vector<StreamRange> ranges(layered.size(), StreamRange{0, 0, 0, false});
        const glm::vec3 right = camera.transform().right();
        const glm::vec3 up = camera.transform().up();
        const glm::vec3 forward = camera.transform().forward();
        for (std::size_t i = 0; i < layered.size(); ++i) {
            FrameItem& item = *layered[i].item;
            if (item.line != nullptr) {
                ranges[i] = {streamIndexData.size(), 0, RenderShaders::kStreamRibbon, false};
                AppendRibbon(*item.line, eye);
            } else if (item.particles != nullptr) {
                ranges[i] = {streamIndexData.size(), 0, RenderShaders::kStreamSoftDisc,
                             item.particles->blend == ParticleSystem::Blend::Additive};
                AppendParticles(*item.particles, right, up, forward, eye);
            }
            ranges[i].indexCount = streamIndexData.size() - ranges[i].firstIndex;
        }
        UploadStream();

        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        glDepthMask(GL_FALSE);
        std::size_t instance = firstLayered;
        int program = 0; // 1 lit, 2 stream
        for (std::size_t i = 0; i < layered.size(); ++i) {
            FrameItem& item = *layered[i].item;
            if (item.mesh != nullptr) {
                if (program != 1) {
                    SetupLit(camera, viewProj, sun);
                    glDisable(GL_POLYGON_OFFSET_FILL);
                    program = 1;
                }
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                    GL_ONE_MINUS_SRC_ALPHA);
                const SurfaceState state =
                    StateOf(item.mesh->material, item.mesh->receiveShadows, sun.shadows);
                UseSurface(state, item.mesh->material);
                BindInstances(*item.meshEntry, instance);
                glDrawElementsInstanced(GL_TRIANGLES, item.meshEntry->indexCount, GL_UNSIGNED_INT,
                                        nullptr, 1);
                ++instance;
                ++stats.drawCalls;
                stats.triangles += item.meshEntry->triangles;
                continue;
            }
            const StreamRange& range = ranges[i];
            if (range.indexCount == 0) {
                continue;
            }
            if (program != 2) {
                glUseProgram(streamProgram);
                glUniformMatrix4fv(streamViewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
                glUniform1i(streamTexture, 0);
                glActiveTexture(GL_TEXTURE0);
                glBindTexture(GL_TEXTURE_2D, whiteTexture);
                glBindVertexArray(streamVao);
                glDisable(GL_CULL_FACE);
                // Lines lie on the ground they mark; pulling them forward keeps them on top.
                glEnable(GL_POLYGON_OFFSET_FILL);
                glPolygonOffset(-1.0f, -4.0f);
                program = 2;
            }
            if (range.additive) {
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
            } else {
                glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE,
                                    GL_ONE_MINUS_SRC_ALPHA);
            }
            glUniform1i(streamMode, range.mode);
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>(range.indexCount), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(range.firstIndex * sizeof(std::uint32_t)));
            ++stats.drawCalls;
            stats.triangles += static_cast<std::int64_t>(range.indexCount / 3);
        }
        glDisable(GL_POLYGON_OFFSET_FILL);
        glDepthMask(GL_TRUE);
        glDisable(GL_BLEND);
    }

    void AppendRibbon(const LineRenderer& line, const glm::vec3& eye) {
        ribbon.Clear();
        BuildRibbon(line, eye, ribbon);
        const auto base = static_cast<std::uint32_t>(streamVertexData.size());
        for (const RibbonVertex& v : ribbon.vertices) {
            streamVertexData.push_back(MakeStream(v.position, v.color, v.uv));
        }
        for (std::uint32_t index : ribbon.indices) {
            streamIndexData.push_back(base + index);
        }
    }

    void AppendParticles(const ParticleSystem& system, const glm::vec3& right, const glm::vec3& up,
                         const glm::vec3& forward, const glm::vec3& eye) {
        // Far particles first, so near smoke covers far smoke.
        std::vector<std::pair<float, const Particle*>> order;
        order.reserve(system.particles().size());
        for (const Particle& particle : system.particles()) {
            order.emplace_back(glm::dot(particle.position - eye, forward), &particle);
        }
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first > b.first; });
        for (const auto& [depth, particle] : order) {
            const Color color = system.ColorOf(*particle);
            const float half = system.SizeOf(*particle) * 0.5f;
            if (color.a <= 0.0f || !(half > 0.0f) || !Finite(particle->position)) {
                continue;
            }
            const glm::vec3 p = particle->position;
            const glm::vec3 r = right * half;
            const glm::vec3 u = up * half;
            const auto base = static_cast<std::uint32_t>(streamVertexData.size());
            streamVertexData.push_back(MakeStream(p - r - u, color, {0.0f, 0.0f}));
            streamVertexData.push_back(MakeStream(p + r - u, color, {1.0f, 0.0f}));
            streamVertexData.push_back(MakeStream(p + r + u, color, {1.0f, 1.0f}));
            streamVertexData.push_back(MakeStream(p - r + u, color, {0.0f, 1.0f}));
            streamIndexData.insert(streamIndexData.end(),
                                   {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }

    void UploadStream() {
        glBindVertexArray(streamVao);
        glBindBuffer(GL_ARRAY_BUFFER, streamVertices);
        glBufferData(GL_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(streamVertexData.size() * sizeof(StreamVertex)),
                     streamVertexData.data(), GL_STREAM_DRAW);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                     static_cast<GLsizeiptr>(streamIndexData.size() * sizeof(std::uint32_t)),
                     streamIndexData.data(), GL_STREAM_DRAW);
        glBindVertexArray(0);
    }

    void DrawBatch2D(int width, int height) {
        const auto& quads = draw2D.quads();
        context->BindDefaultFramebuffer();
        glViewport(0, 0, width, height);
        if (quads.empty()) {
            return;
        }
        streamVertexData.clear();
        streamIndexData.clear();
        for (const Draw2D::Quad& quad : quads) {
            const auto base = static_cast<std::uint32_t>(streamVertexData.size());
            for (int corner = 0; corner < 4; ++corner) {
                const glm::vec2& p = quad.corners[static_cast<std::size_t>(corner)];
                streamVertexData.push_back(MakeStream(glm::vec3(p, 0.0f), quad.color,
                                                      quad.uv[static_cast<std::size_t>(corner)]));
            }
            streamIndexData.insert(streamIndexData.end(),
                                   {base, base + 1, base + 2, base, base + 2, base + 3});
        }
        UploadStream();

        const glm::mat4 pixels = glm::orthoLH_NO(0.0f, static_cast<float>(width), 0.0f,
                                                 static_cast<float>(height), -1.0f, 1.0f);
        glUseProgram(streamProgram);
        glUniformMatrix4fv(streamViewProj, 1, GL_FALSE, glm::value_ptr(pixels));
        glUniform1i(streamTexture, 0);
        glUniform1i(streamMode, RenderShaders::kStreamTextured);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(streamVao);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_CULL_FACE);
        glDepthMask(GL_FALSE);
        glEnable(GL_BLEND);
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        for (std::size_t i = 0; i < quads.size();) {
            std::size_t end = i + 1;
            while (end < quads.size() && quads[end].texture == quads[i].texture &&
                   quads[end].clip == quads[i].clip) {
                ++end;
            }
            glBindTexture(GL_TEXTURE_2D, TextureFor(quads[i].texture));
            if (quads[i].clip) {
                const Draw2D::Rect& clip = *quads[i].clip;
                glEnable(GL_SCISSOR_TEST);
                const auto x = static_cast<GLint>(std::floor(clip.x));
                const auto y = static_cast<GLint>(std::floor(clip.y));
                glScissor(x, y, std::max(0, static_cast<GLint>(std::ceil(clip.x + clip.width)) - x),
                          std::max(0, static_cast<GLint>(std::ceil(clip.y + clip.height)) - y));
            } else {
                glDisable(GL_SCISSOR_TEST);
            }
            glDrawElements(GL_TRIANGLES, static_cast<GLsizei>((end - i) * 6), GL_UNSIGNED_INT,
                           reinterpret_cast<const void*>(i * 6 * sizeof(std::uint32_t)));
            ++stats.drawCalls;
            stats.triangles += static_cast<std::int64_t>((end - i) * 2);
            i = end;
        }
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        glEnable(GL_DEPTH_TEST);
    }
};

Renderer::Renderer(GlContext* context) : m_impl(std::make_unique<Impl>(context)) {}

Renderer::~Renderer() = default;

bool Renderer::hasGl() const {
    return m_impl->context != nullptr && !m_impl->glFailed;
}

int Renderer::width() const {
    return std::max(1, m_impl->Width());
}

int Renderer::height() const {
    return std::max(1, m_impl->Height());
}

void Renderer::AddOverlay(Overlay& overlay) {
    if (std::find(m_impl->overlays.begin(), m_impl->overlays.end(), &overlay) ==
        m_impl->overlays.end()) {
        m_impl->overlays.push_back(&overlay);
    }
}

void Renderer::RemoveOverlay(Overlay& overlay) {
    std::erase(m_impl->overlays, &overlay);
}

const Draw2D& Renderer::draw2D() const {
    return m_impl->draw2D;
}

std::vector<std::uint8_t> Renderer::ReadPixels() {
    if (m_impl->context == nullptr) {
        Log::Error("Renderer: no GL context to read pixels from");
        return {};
    }
    return m_impl->context->ReadPixelsRgba();
}

bool Renderer::SaveScreenshotPng(const std::string& path) {
    std::vector<std::uint8_t> pixels = ReadPixels();
    if (pixels.empty()) {
        Log::Error("Renderer: no frame to save as " + path);
        return false;
    }
    // The frame is opaque whatever blending left in its alpha.
    for (std::size_t i = 3; i < pixels.size(); i += 4) {
        pixels[i] = 255;
    }
    const int w = m_impl->context->Width();
    const int h = m_impl->context->Height();
    if (!ImageFile::SavePng(path, w, h, pixels)) {
        return false;
    }
    Log::Info("Renderer: screenshot " + std::to_string(w) + "x" + std::to_string(h) +
              " written to " + path);
    return true;
}

TexturePtr Renderer::RenderToTexture(Camera& camera, int width, int height) {
    return m_impl->Picture(camera, width, height);
}

const Renderer::FrameStats& Renderer::lastFrame() const {
    return m_impl->stats;
}

int Renderer::cachedMeshCount() const {
    return static_cast<int>(m_impl->meshes.size());
}

int Renderer::cachedTextureCount() const {
    return static_cast<int>(m_impl->textures.size());
}

void Renderer::LateFrame(float deltaTime) {
    m_impl->Simulate(deltaTime);
}

void Renderer::Render() {
    m_impl->Render();
}

void Renderer::SafePoint() {
    m_impl->Sweep();
}

void Renderer::SceneUnloaded(Scene& /*scene*/) {
    m_impl->Sweep();
}

} // namespace Engine
