#pragma once
// Shared between the compute front end and its two backends; not for the game.

#include "platform/compute/compute_buffer.h"
#include "platform/compute/compute_program.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Engine {

struct ComputeBufferState {
    int count = 0;
    int stride = 0;
    ComputeBackend backend = ComputeBackend::Cpu;
    // Cpu: the elements.
    std::vector<std::byte> host;
    // Gpu: the storage buffer and the GL context that owns it.
    unsigned glName = 0;
    std::uint64_t contextId = 0;
    // Gpu: storage allocated but never written. It reads as zeros, like the CPU form; the zeros
    // are only uploaded when something reads it before a write covers it all, so a buffer made
    // and filled at once is copied once.
    mutable bool unwritten = false;

    ComputeBufferState() = default;
    ComputeBufferState(const ComputeBufferState&) = delete;
    ComputeBufferState& operator=(const ComputeBufferState&) = delete;
    ~ComputeBufferState();

    std::size_t Bytes() const { return static_cast<std::size_t>(count) * stride; }
    // Raw copies with no size checks beyond Bytes(); the GPU forms need the owning context
    // current and log when it is not.
    bool Write(const void* data, std::size_t bytes);
    bool Read(void* out, std::size_t bytes) const;
    // Gpu: uploads the zeros an unwritten buffer stands for; the owning context must be current.
    void FillUnwritten() const;
};

namespace ComputeDetail {

// Whether the GL context with this id is current on the calling thread.
bool IsContextCurrent(std::uint64_t contextId);
// The id of the context current on this thread, or 0.
std::uint64_t CurrentContextId();

using BoundBuffers = std::map<std::string, std::shared_ptr<ComputeBufferState>, std::less<>>;

} // namespace ComputeDetail

class ComputeProgramBackend {
public:
    explicit ComputeProgramBackend(ComputeKernelDefinition definition)
        : m_definition(std::move(definition)) {}
    virtual ~ComputeProgramBackend() = default;

    virtual ComputeBackend Kind() const = 0;
    virtual ThreadGroupSize GroupSize() const = 0;
    virtual bool AcceptsFloat(const std::string& name) const = 0;
    virtual bool AcceptsInt(const std::string& name) const = 0;
    virtual bool AcceptsBuffer(const std::string& name) const = 0;
    // The buffers a dispatch cannot run without.
    virtual std::vector<std::string> RequiredBuffers() const = 0;
    // Largest group count per axis, for the front end's checks.
    virtual ThreadGroupSize MaxGroups() const = 0;
    // Groups are checked; every required buffer is in `buffers` and alive.
    virtual bool Run(ThreadGroupSize groups, const ComputeDetail::BoundBuffers& buffers) = 0;

    const ComputeKernelDefinition& Definition() const { return m_definition; }

    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, int, std::less<>> ints;
    std::map<std::string, std::weak_ptr<ComputeBufferState>, std::less<>> buffers;

protected:
    ComputeKernelDefinition m_definition;
};

// Null, with the reason logged, when the shader does not compile or link, or no GL context is
// current.
std::unique_ptr<ComputeProgramBackend>
CreateGlComputeBackend(const ComputeKernelDefinition& definition);
std::unique_ptr<ComputeProgramBackend>
CreateCpuComputeBackend(const ComputeKernelDefinition& definition);

} // namespace Engine
