#pragma once
// The GL pieces every drawing pass of the renderer shares: the vertex formats, program linking,
// and the buffers streamed to the GPU each frame. Internal to the renderer (it includes GL).

#include "platform/core/color.h"

#include <GLES3/gl3.h>
#include <cstddef>
#include <cstdint>
#include <glm/mat4x4.hpp>
#include <glm/vec2.hpp>
#include <glm/vec3.hpp>
#include <string>
#include <vector>

namespace Engine {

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

// One drawn copy of a mesh: where it is, how its normals turn, and its material colour.
struct Instance {
    float model[16];
    float normal[9];
    float color[4];
};
static_assert(sizeof(Instance) == 116);

std::uint8_t ToByte(float value);
StreamVertex MakeStream(const glm::vec3& position, const Color& color, const glm::vec2& uv);
Instance MakeInstance(const glm::mat4& model, const Color& color);

// What clears a target's depth. Nothing draws with the stencil, but a depth-only clear of a
// depth/stencil buffer makes a CPU rasteriser keep every pixel's stencil bits (a read and a write
// per pixel, a tenth of a frame's rasterising); clearing both is a plain fill.
inline constexpr GLbitfield kClearDepth = GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT;

std::string GlErrorText(GLenum error);
// 0, with the reason logged, when a shader does not compile or the program does not link.
GLuint LinkProgram(const char* vertex, const char* fragment, const char* name);

// What the passes stream to the GPU each frame: mesh instances, and camera-facing and 2D geometry
// drawn with the stream program. The CPU sides are kept between frames so steady frames do not
// allocate.
class FrameStreams {
public:
    std::vector<Instance> instances;
    std::vector<StreamVertex> vertices;
    std::vector<std::uint32_t> indices;

    bool InitProgram();
    void InitBuffers();
    // Deletes the GL objects; the context must be current.
    void DeleteGl();
    // Forgets the GL objects (they died with their context, or were deleted).
    void ForgetGl();

    void UploadInstances();
    // Points the instance attributes of `vao` at the instances from `first` on.
    void BindInstances(GLuint vao, std::size_t first) const;
    void UploadStream();

    // The stream program with its view-projection, sampling texture unit 0.
    void UseStreamProgram(const glm::mat4& viewProj) const;
    void SetStreamMode(int mode) const;
    GLuint streamVao() const { return m_vao; }

private:
    GLuint m_program = 0;
    GLuint m_instanceBuffer = 0;
    GLuint m_vao = 0;
    GLuint m_vertexBuffer = 0;
    GLuint m_indexBuffer = 0;
    GLint m_viewProj = -1;
    GLint m_texture = -1;
    GLint m_mode = -1;
};

} // namespace Engine
