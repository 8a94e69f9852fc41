// The GPU backend: a GLES 3.1 compute shader, its parameters as uniforms and its buffers as
// shader storage blocks. Blocks take their binding points from the shader's layout qualifiers
// (GLES has no call to move them), so the backend reads them back after linking.

#include "platform/compute/compute_internal.h"
#include "platform/core/log.h"

#include <GLES3/gl31.h>
#include <algorithm>
#include <cstring>
#include <vector>

namespace Engine {

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// The reported length counts the terminating null, so a log of 3 characters gives a length of 4
// and the text is cut back to 3. With no log the length is 0; the minimum of 1 leaves room for a
// terminator and the result is an empty string.
std::string ShaderLog(GLuint shader) {
    GLint length = 0;
    glGetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetShaderInfoLog(shader, static_cast<GLsizei>(text.size()), nullptr, text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::string ProgramLog(GLuint program) {
    GLint length = 0;
    glGetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
    std::string text(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramInfoLog(program, static_cast<GLsizei>(text.size()), nullptr, text.data());
    text.resize(std::strlen(text.c_str()));
    return text;
}

// `index` is a position in the program's list of active resources for that interface, not a
// location or a binding point. The length again includes the terminating null, which is cut off so
// that the name compares equal to the ones callers pass.
std::string ResourceName(GLuint program, GLenum interface, GLuint index) {
    GLint length = 0;
    const GLenum property = GL_NAME_LENGTH;
    glGetProgramResourceiv(program, interface, index, 1, &property, 1, nullptr, &length);
    std::string name(static_cast<std::size_t>(std::max(length, 1)), '\0');
    glGetProgramResourceName(program, interface, index, static_cast<GLsizei>(name.size()), nullptr,
                             name.data());
    name.resize(std::strlen(name.c_str()));
    return name;
}

struct Uniform {
    GLenum type = 0;
    GLint location = -1;
};

// Usable only after Build has returned true; until then the group limits and the uniform and block
// tables are not filled. The program object belongs to the context that was current in Build, and
// Run refuses to work in another one.
class GlComputeBackend final : public ComputeProgramBackend {
public:
    explicit GlComputeBackend(const ComputeKernelDefinition& definition)
        : ComputeProgramBackend(definition) {}

    ~GlComputeBackend() override {
        // A program name means something only in its own context; in another one the same number
        // could belong to an unrelated program. This also frees the program left behind when Build
        // fails after creating it.
        if (m_program != 0 && ComputeDetail::IsContextCurrent(m_contextId)) {
            glDeleteProgram(m_program);
        }
    }

    // Compiles and links the shader, then asks the linked program for its group size, uniforms and
    // storage blocks, which later decide what the setters accept and what a dispatch requires.
    // Returns false at the first failure, with the reason logged.
    bool Build() {
        m_contextId = ComputeDetail::CurrentContextId();
        if (m_contextId == 0) {
            Log::Error(Prefix() + "a GPU program needs a current GL context");
            return false;
        }
        // Empties the error flags left by earlier GL calls, so that the check at the end of Build
        // does not blame this program for them.
        while (glGetError() != GL_NO_ERROR) {
        }
        const GLuint shader = glCreateShader(GL_COMPUTE_SHADER);
        if (shader == 0) {
            Log::Error(Prefix() + "the context cannot make compute shaders");
            return false;
        }
        const char* source = m_definition.glslSource.c_str();
        glShaderSource(shader, 1, &source, nullptr);
        glCompileShader(shader);
        GLint compiled = GL_FALSE;
        glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE) {
            Log::Error(Prefix() + "compute shader does not compile: " + ShaderLog(shader));
            glDeleteShader(shader);
            return false;
        }
        m_program = glCreateProgram();
        glAttachShader(m_program, shader);
        glLinkProgram(m_program);
        // The linked program keeps its own executable code, so the shader object can go now. Doing
        // it before the link status is read covers both outcomes with one release.
        glDetachShader(m_program, shader);
        glDeleteShader(shader);
        GLint linked = GL_FALSE;
        glGetProgramiv(m_program, GL_LINK_STATUS, &linked);
        if (linked != GL_TRUE) {
            Log::Error(Prefix() + "compute program does not link: " + ProgramLog(m_program));
            return false;
        }

        GLint size[3] = {0, 0, 0};
        glGetProgramiv(m_program, GL_COMPUTE_WORK_GROUP_SIZE, size);
        m_groupSize = {static_cast<std::uint32_t>(size[0]), static_cast<std::uint32_t>(size[1]),
                       static_cast<std::uint32_t>(size[2])};
        // A mismatch is logged but does not fail the build. With (64, 1, 1) declared and 32 in the
        // shader, GroupSize() reports 32, so a caller that divides 1024 threads by it dispatches
        // 32 groups and still covers them all.
        if (!(m_groupSize == m_definition.groupSize)) {
            Log::Error(Prefix() + "the shader's group size (" + std::to_string(size[0]) + ", " +
                       std::to_string(size[1]) + ", " + std::to_string(size[2]) +
                       ") differs from the kernel's declared one; the shader's is used");
        }
        // This limit is indexed state, so each axis takes its own query. Negative values are
        // raised to 0 before the cast, which would otherwise make them huge.
        for (GLuint axis = 0; axis < 3; ++axis) {
            GLint count = 0;
            glGetIntegeri_v(GL_MAX_COMPUTE_WORK_GROUP_COUNT, axis, &count);
            (axis == 0   ? m_maxGroups.x
             : axis == 1 ? m_maxGroups.y
                         : m_maxGroups.z) = static_cast<std::uint32_t>(std::max(count, 0));
        }

        GLint uniformCount = 0;
        glGetProgramInterfaceiv(m_program, GL_UNIFORM, GL_ACTIVE_RESOURCES, &uniformCount);
        for (GLint i = 0; i < uniformCount; ++i) {
            const GLenum properties[] = {GL_TYPE, GL_LOCATION, GL_BLOCK_INDEX};
            // The values come back in the order of `properties`: type, location, block index. A
            // block index of -1 marks a uniform that stands outside any block.
            GLint values[3] = {0, -1, -1};
            glGetProgramResourceiv(m_program, GL_UNIFORM, static_cast<GLuint>(i), 3, properties, 3,
                                   nullptr, values);
            if (values[2] != -1) {
                continue; // a member of a block, not a parameter
            }
            m_uniforms.insert_or_assign(ResourceName(m_program, GL_UNIFORM, static_cast<GLuint>(i)),
                                        Uniform{static_cast<GLenum>(values[0]), values[1]});
        }
        GLint blockCount = 0;
        glGetProgramInterfaceiv(m_program, GL_SHADER_STORAGE_BLOCK, GL_ACTIVE_RESOURCES,
                                &blockCount);
        for (GLint i = 0; i < blockCount; ++i) {
            // Reads the binding point the shader gave the block; Run attaches the buffer of that
            // name there.
            const GLenum property = GL_BUFFER_BINDING;
            GLint binding = 0;
            glGetProgramResourceiv(m_program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i), 1,
                                   &property, 1, nullptr, &binding);
            m_blocks.insert_or_assign(
                ResourceName(m_program, GL_SHADER_STORAGE_BLOCK, static_cast<GLuint>(i)),
                static_cast<GLuint>(binding));
        }
        const GLenum error = glGetError();
        if (error != GL_NO_ERROR) {
            Log::Error(Prefix() + "GL error " + std::to_string(error) +
                       " while reading the program back");
            return false;
        }
        return true;
    }

    ComputeBackend Kind() const override { return ComputeBackend::Gpu; }
    ThreadGroupSize GroupSize() const override { return m_groupSize; }

    bool AcceptsFloat(const std::string& name) const override { return Accepts(name, GL_FLOAT); }
    bool AcceptsInt(const std::string& name) const override { return Accepts(name, GL_INT); }
    // Takes the blocks the linked shader kept and also the declared names. A declared buffer the
    // compiler dropped can thus be set without error, though no dispatch uses it.
    bool AcceptsBuffer(const std::string& name) const override {
        return m_blocks.contains(name) || Contains(m_definition.buffers, name);
    }
    // Lists the same blocks Run walks through, so the front end has filled `bound` with each name
    // that Run looks up.
    std::vector<std::string> RequiredBuffers() const override {
        std::vector<std::string> names;
        for (const auto& [name, binding] : m_blocks) {
            names.push_back(name);
        }
        return names;
    }
    ThreadGroupSize MaxGroups() const override { return m_maxGroups; }

    // Works in three stages: find or create a GL buffer for each block, dispatch with the
    // parameters and buffers bound, then copy temporary buffers back to host memory and delete
    // them. A failure in the first stage skips the dispatch but still reaches the cleanup.
    bool Run(ThreadGroupSize groups, const ComputeDetail::BoundBuffers& bound) override {
        if (!ComputeDetail::IsContextCurrent(m_contextId)) {
            Log::Error(Prefix() + "Dispatch needs the GL context the program was made in");
            return false;
        }
        // Buffers from the CPU backend ride in temporary storage buffers for this dispatch.
        struct Staged {
            ComputeBufferState* state;
            GLuint name;
        };
        std::vector<Staged> staged;
        // Pairs of binding point and GL buffer. They are only collected here and bound later, once
        // each block has a usable buffer.
        std::vector<std::pair<GLuint, GLuint>> bindings;
        bool ok = true;
        for (const auto& [name, binding] : m_blocks) {
            const auto& state = bound.at(name);
            GLuint glName = 0;
            if (state->backend == ComputeBackend::Gpu) {
                if (state->contextId != m_contextId) {
                    Log::Error(Prefix() + "buffer \"" + name + "\" belongs to another GL context");
                    ok = false;
                    // Leaves only the loop and does not return, so temporary buffers already made
                    // for earlier blocks are still deleted below.
                    break;
                }
                state->FillUnwritten(); // the kernel may read it
                glName = state->glName;
            } else {
                // The temporary buffer starts with the host contents, so the kernel can read its
                // input there and elements it does not write come back unchanged.
                glGenBuffers(1, &glName);
                glBindBuffer(GL_SHADER_STORAGE_BUFFER, glName);
                glBufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(state->Bytes()),
                             state->host.data(), GL_DYNAMIC_COPY);
                staged.push_back({state.get(), glName});
            }
            bindings.emplace_back(binding, glName);
        }
        GLint previousProgram = 0;
        if (ok) {
            while (glGetError() != GL_NO_ERROR) {
            }
            // Remembered so that the program the caller had in use is current again after the
            // dispatch.
            glGetIntegerv(GL_CURRENT_PROGRAM, &previousProgram);
            glUseProgram(m_program);
            // glUniform calls act on the program in use, so they have to follow glUseProgram.
            // Names missing from m_uniforms are declared parameters that the compiler dropped, and
            // they are skipped.
            for (const auto& [name, value] : floats) {
                if (const auto found = m_uniforms.find(name); found != m_uniforms.end()) {
                    glUniform1f(found->second.location, value);
                }
            }
            for (const auto& [name, value] : ints) {
                if (const auto found = m_uniforms.find(name); found != m_uniforms.end()) {
                    glUniform1i(found->second.location, value);
                }
            }
            for (const auto& [binding, glName] : bindings) {
                glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, glName);
            }
            glDispatchCompute(groups.x, groups.y, groups.z);
            // Later shader reads and buffer maps (the read-back) see this dispatch's writes.
            glMemoryBarrier(GL_SHADER_STORAGE_BARRIER_BIT | GL_BUFFER_UPDATE_BARRIER_BIT);
            // The binding points are left empty rather than given back what they held before, so
            // other code that uses storage buffers has to bind its own again.
            for (const auto& [binding, glName] : bindings) {
                glBindBufferBase(GL_SHADER_STORAGE_BUFFER, binding, 0);
            }
            glUseProgram(static_cast<GLuint>(previousProgram));
            const GLenum error = glGetError();
            if (error != GL_NO_ERROR) {
                Log::Error(Prefix() + "Dispatch failed (GL error " + std::to_string(error) + ")");
                ok = false;
            }
        }
        // Runs after a failure too, because the temporary buffers must be deleted in either case;
        // only the copy back depends on `ok`.
        for (const Staged& item : staged) {
            if (ok) {
                glBindBuffer(GL_SHADER_STORAGE_BUFFER, item.name);
                const void* mapped =
                    glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0,
                                     static_cast<GLsizeiptr>(item.state->Bytes()), GL_MAP_READ_BIT);
                if (mapped != nullptr) {
                    std::memcpy(item.state->host.data(), mapped, item.state->Bytes());
                    glUnmapBuffer(GL_SHADER_STORAGE_BUFFER);
                } else {
                    Log::Error(Prefix() + "could not read a staged buffer back");
                    ok = false;
                }
            }
            glDeleteBuffers(1, &item.name);
        }
        glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
        return ok;
    }

private:
    std::string Prefix() const {
        return "ComputeProgram \"" + m_definition.programName + "\" (Gpu): ";
    }

    // The type in the linked shader decides before the declared lists do. A name declared as an
    // int parameter but written as a float uniform is refused by SetInt and accepted by SetFloat;
    // a uint uniform is refused by both.
    bool Accepts(const std::string& name, GLenum type) const {
        if (const auto found = m_uniforms.find(name); found != m_uniforms.end()) {
            return found->second.type == type;
        }
        // Declared but unused: the compiler dropped it, setting it changes nothing.
        return Contains(
            type == GL_FLOAT ? m_definition.floatParameters : m_definition.intParameters, name);
    }

    // The context current in Build; 0 until then. Dispatch and the destructor compare against it.
    std::uint64_t m_contextId = 0;
    GLuint m_program = 0;
    // As linked, which may differ from the size in m_definition.
    ThreadGroupSize m_groupSize;
    ThreadGroupSize m_maxGroups;
    // Active uniforms outside blocks, by name, with the type Accepts checks and the location Run
    // writes to.
    std::map<std::string, Uniform, std::less<>> m_uniforms;
    // Active storage blocks by name, each with its binding point.
    std::map<std::string, GLuint, std::less<>> m_blocks;
};

} // namespace

std::unique_ptr<ComputeProgramBackend>
CreateGlComputeBackend(const ComputeKernelDefinition& definition) {
    // When Build fails, the half-built backend is destroyed on return and its destructor deletes a
    // program that was already created.
    auto backend = std::make_unique<GlComputeBackend>(definition);
    if (!backend->Build()) {
        return nullptr;
    }
    return backend;
}

} // namespace Engine
