/*
 * Keeps a block of bytes either in host memory or in a GL shader storage buffer, behind one pair
 * of read and write calls. ComputeBuffer checks the arguments and holds a ComputeBufferState,
 * which does the copying and deletes the GL name. If construction fails the state stays unset, and
 * then sizes report 0 and transfers log an error and return false. GPU storage is tied to the
 * context whose id was stored at creation, so transfers need that context current. Fresh GPU
 * storage is only flagged as unwritten, which lets it read as zeros without an upload at creation.
 */
#include "platform/compute/compute_buffer.h"

#include "platform/compute/compute_internal.h"
#include "platform/core/log.h"
#include "platform/render/gl_context.h"

#include <GLES3/gl31.h>
#include <cstring>
#include <string>

namespace Engine {

const char* ToString(ComputeBackend backend) {
    switch (backend) {
    case ComputeBackend::Auto:
        return "Auto";
    case ComputeBackend::Gpu:
        return "Gpu";
    case ComputeBackend::Cpu:
        return "Cpu";
    }
    // Reached only by a value outside the three enumerators, such as a cast integer.
    return "?";
}

// A software rasteriser counts as Cpu here. This differs from Auto in the ComputeBuffer
// constructor, which takes Gpu for any current context.
ComputeBackend FastestBackend() {
    const GlContext* current = GlContext::Current();
    return current != nullptr && !current->IsSoftwareRasteriser() ? ComputeBackend::Gpu
                                                                  : ComputeBackend::Cpu;
}

namespace ComputeDetail {

std::uint64_t CurrentContextId() {
    const GlContext* current = GlContext::Current();
    return current != nullptr ? current->Id() : 0;
}

// Id 0 means no context, so it is ruled out first; otherwise it would match whenever no context is
// current.
bool IsContextCurrent(std::uint64_t contextId) {
    return contextId != 0 && CurrentContextId() == contextId;
}

} // namespace ComputeDetail

ComputeBufferState::~ComputeBufferState() {
    // A buffer outliving its context went with it; one whose context is alive but not current
    // cannot be reached, and deleting its name here would free another context's buffer.
    if (glName != 0 && ComputeDetail::IsContextCurrent(contextId)) {
        glDeleteBuffers(1, &glName);
    }
}

bool ComputeBufferState::Write(const void* data, std::size_t bytes) {
    // An empty write succeeds before the context check and leaves the unwritten flag as it was.
    if (bytes == 0) {
        return true;
    }
    if (backend == ComputeBackend::Cpu) {
        std::memcpy(host.data(), data, bytes);
        return true;
    }
    if (!ComputeDetail::IsContextCurrent(contextId)) {
        Log::Error("ComputeBuffer: SetData needs the GL context the buffer was made in");
        return false;
    }
    // A partial first write would leave the tail undefined, so the whole buffer is zeroed first.
    // Writing 16 bytes into a fresh 64-byte buffer uploads 64 zeros, then the 16 bytes over the
    // front. A full write skips this because it replaces everything.
    if (bytes < Bytes()) {
        FillUnwritten();
    }
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, glName);
    glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, static_cast<GLsizeiptr>(bytes), data);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    unwritten = false;
    return true;
}

// Uploads the zeros that creation put off, at most once per buffer. It does not check the context
// itself, so the caller must have the owning one current.
void ComputeBufferState::FillUnwritten() const {
    if (!unwritten) {
        return;
    }
    const std::vector<std::byte> zeros(Bytes(), std::byte{0});
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, glName);
    glBufferSubData(GL_SHADER_STORAGE_BUFFER, 0, static_cast<GLsizeiptr>(zeros.size()),
                    zeros.data());
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    unwritten = false;
}

bool ComputeBufferState::Read(void* out, std::size_t bytes) const {
    if (bytes == 0) {
        return true;
    }
    if (backend == ComputeBackend::Cpu) {
        std::memcpy(out, host.data(), bytes);
        return true;
    }
    if (!ComputeDetail::IsContextCurrent(contextId)) {
        Log::Error("ComputeBuffer: GetData needs the GL context the buffer was made in");
        return false;
    }
    // Answered without touching the GPU, and the flag stays set. Whatever lets the GPU write this
    // buffer must clear the flag beforehand, or its results would be read back as zeros.
    if (unwritten) {
        std::memset(out, 0, bytes);
        return true;
    }
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, glName);
    // Mapping for reading waits for every dispatch that writes the buffer (the dispatch put a
    // buffer-update barrier behind itself).
    const void* mapped = glMapBufferRange(GL_SHADER_STORAGE_BUFFER, 0,
                                          static_cast<GLsizeiptr>(bytes), GL_MAP_READ_BIT);
    bool ok = mapped != nullptr;
    if (ok) {
        std::memcpy(out, mapped, bytes);
        // Unmapping returns false when the storage was lost while mapped. The bytes are already in
        // `out` by then, so a caller must ignore them when this returns false.
        ok = glUnmapBuffer(GL_SHADER_STORAGE_BUFFER) == GL_TRUE;
    }
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    if (!ok) {
        Log::Error("ComputeBuffer: reading the GPU buffer back failed (GL error " +
                   std::to_string(glGetError()) + ")");
    }
    return ok;
}

// The state is built in a local and moved into m_state only at the end, so every early return
// leaves an invalid buffer rather than a half-made one.
ComputeBuffer::ComputeBuffer(int count, int stride, ComputeBackend backend) {
    if (count <= 0 || stride <= 0 || stride % 4 != 0) {
        Log::Error("ComputeBuffer: " + std::to_string(count) + " elements of " +
                   std::to_string(stride) +
                   " bytes is not a buffer (count > 0, stride a positive multiple of 4)");
        return;
    }
    // Both factors are widened before multiplying. 70000 elements of 40000 bytes make
    // 2,800,000,000, which would overflow a 32-bit int and slip past the size check.
    const std::size_t bytes = static_cast<std::size_t>(count) * static_cast<std::size_t>(stride);
    if (bytes > kMaxBytes) {
        Log::Error("ComputeBuffer: " + std::to_string(bytes) + " bytes is more than the " +
                   std::to_string(kMaxBytes) + " a buffer may hold");
        return;
    }
    // Auto is settled here, so a valid buffer reports Gpu or Cpu, while Auto from Backend() means
    // there is no buffer.
    if (backend == ComputeBackend::Auto) {
        backend = GlContext::Current() != nullptr ? ComputeBackend::Gpu : ComputeBackend::Cpu;
    }
    auto state = std::make_shared<ComputeBufferState>();
    state->count = count;
    state->stride = stride;
    state->backend = backend;
    if (backend == ComputeBackend::Cpu) {
        state->host.assign(bytes, std::byte{0});
        m_state = std::move(state);
        return;
    }

    const GlContext* context = GlContext::Current();
    if (context == nullptr) {
        Log::Error("ComputeBuffer: a GPU buffer needs a current GL context");
        return;
    }
    // Starts at 0 so that a failed query leaves 0, which skips the limit check instead of refusing
    // every size.
    GLint64 maxBlock = 0;
    glGetInteger64v(GL_MAX_SHADER_STORAGE_BLOCK_SIZE, &maxBlock);
    if (maxBlock > 0 && bytes > static_cast<std::size_t>(maxBlock)) {
        Log::Error("ComputeBuffer: " + std::to_string(bytes) + " bytes is more than the GPU's " +
                   std::to_string(maxBlock) + "-byte storage block limit");
        return;
    }
    // Drains errors left by earlier GL calls, so that the one read after allocation belongs to
    // this buffer.
    while (glGetError() != GL_NO_ERROR) {
    }
    // The id is stored before the name is made: if allocation fails, the local state's destructor
    // needs a matching id to delete that name.
    state->contextId = context->Id();
    glGenBuffers(1, &state->glName);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, state->glName);
    glBufferData(GL_SHADER_STORAGE_BUFFER, static_cast<GLsizeiptr>(bytes), nullptr,
                 GL_DYNAMIC_COPY);
    glBindBuffer(GL_SHADER_STORAGE_BUFFER, 0);
    // Passing no data to glBufferData leaves the contents undefined; this flag is what makes them
    // count as zeros.
    state->unwritten = true;
    const GLenum error = glGetError();
    if (state->glName == 0 || error != GL_NO_ERROR) {
        Log::Error("ComputeBuffer: the GPU could not allocate " + std::to_string(bytes) +
                   " bytes (GL error " + std::to_string(error) + ")");
        return;
    }
    m_state = std::move(state);
}

ComputeBuffer::~ComputeBuffer() = default;
// Moving hands over the state, and the source is left like a released buffer.
ComputeBuffer::ComputeBuffer(ComputeBuffer&&) noexcept = default;
ComputeBuffer& ComputeBuffer::operator=(ComputeBuffer&&) noexcept = default;

int ComputeBuffer::Count() const {
    return m_state ? m_state->count : 0;
}
int ComputeBuffer::Stride() const {
    return m_state ? m_state->stride : 0;
}
std::size_t ComputeBuffer::SizeBytes() const {
    return m_state ? m_state->Bytes() : 0;
}
ComputeBackend ComputeBuffer::Backend() const {
    return m_state ? m_state->backend : ComputeBackend::Auto;
}

bool ComputeBuffer::SetData(const void* data, std::size_t bytes) {
    if (!m_state) {
        Log::Error("ComputeBuffer: SetData on an invalid or released buffer");
        return false;
    }
    // Sizes below the buffer's are accepted and copy from its start; a null pointer passes only
    // with 0 bytes.
    if (bytes > m_state->Bytes() || (data == nullptr && bytes > 0)) {
        Log::Error("ComputeBuffer: SetData of " + std::to_string(bytes) + " bytes into a " +
                   std::to_string(m_state->Bytes()) + "-byte buffer refused");
        return false;
    }
    return m_state->Write(data, bytes);
}

bool ComputeBuffer::GetData(void* out, std::size_t bytes) const {
    if (!m_state) {
        Log::Error("ComputeBuffer: GetData on an invalid or released buffer");
        return false;
    }
    if (bytes > m_state->Bytes() || (out == nullptr && bytes > 0)) {
        Log::Error("ComputeBuffer: GetData of " + std::to_string(bytes) + " bytes from a " +
                   std::to_string(m_state->Bytes()) + "-byte buffer refused");
        return false;
    }
    return m_state->Read(out, bytes);
}

// Gives up this object's hold on the state; the storage goes once no other holder is left. For a
// GPU buffer the owning context should be current at that moment, since the destructor deletes the
// name only then.
void ComputeBuffer::Release() {
    m_state.reset();
}

} // namespace Engine
