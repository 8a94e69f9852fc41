/*
 * Turns colours and matrices into the packed formats the GPU reads, builds shader programs, and
 * owns the buffers refilled each frame. Passes fill the public vectors of FrameStreams, upload
 * them, and then draw from them. InitProgram and InitBuffers must have run in a current context
 * before anything is uploaded or drawn. Attribute numbers and strides here have to agree with the
 * structs in the header and the layout locations in the shaders.
 */
#include "platform/render/render_gl.h"

#include "platform/core/log.h"
#include "platform/render/render_shaders.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <glm/gtc/type_ptr.hpp>
#include <glm/mat3x3.hpp>
#include <glm/matrix.hpp>

namespace Engine {

namespace {

// Returns 0 after logging the driver's message, with the failed shader already deleted, so the
// caller has nothing to free. The log is cut to fit the 2048-byte buffer.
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

} // namespace

// Values outside 0 to 1 are clamped first, so -3 gives 0 and 7 gives 255. In between, 0.5 scales
// to 127.5 and rounds up to 128.
std::uint8_t ToByte(float value) {
    // std::lround's result (halves away from zero) without the library call, which cost more
    // than the rest of a large mesh's conversion: the sum is exact in double for every float in
    // 0..255. A NaN gives 0, as lround's out-of-range result cast to a byte does.
    const float scaled = std::clamp(value, 0.0f, 1.0f) * 255.0f;
    // Written as a negated test because a NaN passes through clamp and fails every comparison;
    // converting it to an integer would be undefined.
    if (!(scaled >= 0.0f)) {
        return 0;
    }
    return static_cast<std::uint8_t>(static_cast<int>(static_cast<double>(scaled) + 0.5));
}

StreamVertex MakeStream(const glm::vec3& position, const Color& color, const glm::vec2& uv) {
    return {{position.x, position.y, position.z},
            {ToByte(color.r), ToByte(color.g), ToByte(color.b), ToByte(color.a)},
            {uv.x, uv.y}};
}

// The matrices are copied column by column as glm stores them, which is the order BindInstances
// hands them to the shader. A model stretched by 2 along x gets a normal matrix with 0.5 there,
// which keeps normals perpendicular to the stretched surface; the lit vertex shader restores unit
// length. The determinant test avoids dividing by zero when a scale is 0.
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

std::string GlErrorText(GLenum error) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(error));
    return text;
}

// Both stages are compiled before either result is checked, so one call logs the errors of both.
// The caller owns the returned program.
GLuint LinkProgram(const char* vertex, const char* fragment, const char* name) {
    const GLuint vs = Compile(GL_VERTEX_SHADER, vertex, name);
    const GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, name);
    if (vs == 0 || fs == 0) {
        // One of the two may be 0 here; glDeleteShader ignores that value.
        glDeleteShader(vs);
        glDeleteShader(fs);
        return 0;
    }
    const GLuint program = glCreateProgram();
    glAttachShader(program, vs);
    glAttachShader(program, fs);
    glLinkProgram(program);
    // Attached shaders are only marked for deletion and go away with the program, so nothing else
    // has to keep track of them.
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

// The uniform locations belong to this program object, so they must be looked up again whenever it
// is linked anew.
bool FrameStreams::InitProgram() {
    m_program = LinkProgram(RenderShaders::kStreamVertex, RenderShaders::kStreamFragment, "stream");
    if (m_program == 0) {
        return false;
    }
    m_viewProj = glGetUniformLocation(m_program, "u_viewProj");
    m_texture = glGetUniformLocation(m_program, "u_texture");
    m_mode = glGetUniformLocation(m_program, "u_mode");
    return true;
}

// Records the StreamVertex layout in the vertex array once, so drawing needs only that array
// bound. The instance buffer gets no layout here, since BindInstances attaches it to the mesh's
// own vertex array.
void FrameStreams::InitBuffers() {
    glGenBuffers(1, &m_instanceBuffer);
    glGenBuffers(1, &m_vertexBuffer);
    glGenBuffers(1, &m_indexBuffer);
    glGenVertexArrays(1, &m_vao);
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    // The index buffer binding is stored in the bound vertex array, so this must come after
    // glBindVertexArray.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indexBuffer);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(StreamVertex),
                          reinterpret_cast<const void*>(offsetof(StreamVertex, position)));
    glEnableVertexAttribArray(1);
    // Normalised, so the bytes 0 to 255 reach the shader as 0 to 1.
    glVertexAttribPointer(1, 4, GL_UNSIGNED_BYTE, GL_TRUE, sizeof(StreamVertex),
                          reinterpret_cast<const void*>(offsetof(StreamVertex, color)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(StreamVertex),
                          reinterpret_cast<const void*>(offsetof(StreamVertex, uv)));
    glBindVertexArray(0);
}

// The members keep their old names afterwards; ForgetGl clears them.
void FrameStreams::DeleteGl() {
    glDeleteProgram(m_program);
    glDeleteBuffers(1, &m_instanceBuffer);
    glDeleteBuffers(1, &m_vertexBuffer);
    glDeleteBuffers(1, &m_indexBuffer);
    glDeleteVertexArrays(1, &m_vao);
}

void FrameStreams::ForgetGl() {
    m_program = 0;
    m_instanceBuffer = m_vertexBuffer = m_indexBuffer = m_vao = 0;
}

void FrameStreams::UploadInstances() {
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
    // Orphaning: a fresh store each time, so the GPU never waits for last frame's draws.
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(instances.size() * sizeof(Instance)),
                 instances.data(), GL_STREAM_DRAW);
}

// OpenGL ES 3.0 has no base instance for draws, so starting at a later instance means moving the
// pointers. With `first` = 3 the base is 3 * 116 = 348 bytes, and model column 2 starts at 348 +
// 32 = 380. Only pointers are set: enabling attributes 4 to 11 and giving them a divisor is left
// to whoever sets up `vao`, which stays bound for the draw.
void FrameStreams::BindInstances(GLuint vao, std::size_t first) const {
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_instanceBuffer);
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

// The vertex array is bound first because the index upload goes to whichever index buffer the
// bound array holds. Both stores are replaced whole, so earlier stream contents cannot be drawn
// after this.
void FrameStreams::UploadStream() {
    glBindVertexArray(m_vao);
    glBindBuffer(GL_ARRAY_BUFFER, m_vertexBuffer);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(StreamVertex)),
                 vertices.data(), GL_STREAM_DRAW);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER,
                 static_cast<GLsizeiptr>(indices.size() * sizeof(std::uint32_t)), indices.data(),
                 GL_STREAM_DRAW);
    glBindVertexArray(0);
}

// Must come before SetStreamMode, since glUniform calls act on the program in use.
void FrameStreams::UseStreamProgram(const glm::mat4& viewProj) const {
    glUseProgram(m_program);
    glUniformMatrix4fv(m_viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform1i(m_texture, 0);
}

// The mode stays in the program until it is set again, so each pass has to choose its own.
void FrameStreams::SetStreamMode(int mode) const {
    glUniform1i(m_mode, mode);
}

} // namespace Engine
