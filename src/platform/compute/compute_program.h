#pragma once
// Compute programs: one kernel (index 0) with named float and int parameters and named structured
// buffers, a declared thread-group size, dispatch in groups and, through ComputeBuffer, a blocking
// read-back. Two backends keep one contract: a GLES 3.1 compute shader, and a C++ function that
// runs the same kernel on the CPU where no GL context exists. A kernel is defined once (GLSL and
// its C++ twin together) and registered under its program name.

#include "platform/compute/compute_buffer.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Engine {

struct ThreadGroupSize {
    std::uint32_t x = 0;
    std::uint32_t y = 0;
    std::uint32_t z = 0;
    bool operator==(const ThreadGroupSize&) const = default;
};

// A buffer as the CPU kernel sees it: element memory, zeroed or as last written.
struct CpuBufferView {
    std::byte* data = nullptr;
    int count = 0;
    int stride = 0;
    explicit operator bool() const { return data != nullptr; }
    template <class T> T* As() const { return reinterpret_cast<T*>(data); }
};

// What one dispatch hands the CPU kernel: the grid, and the parameters and buffers by name.
// Parameters never set read as 0, as uniforms do on the GPU.
struct CpuKernelInvocation {
    ThreadGroupSize groups;
    ThreadGroupSize groupSize;
    std::map<std::string, float, std::less<>> floats;
    std::map<std::string, int, std::less<>> ints;
    std::map<std::string, CpuBufferView, std::less<>> buffers;

    float GetFloat(const std::string& name) const;
    int GetInt(const std::string& name) const;
    // An empty view for a name that is not a buffer of the kernel.
    CpuBufferView GetBuffer(const std::string& name) const;
    // groups * groupSize along each axis: the thread ids the kernel must cover.
    std::uint64_t ThreadsX() const { return std::uint64_t{groups.x} * groupSize.x; }
    std::uint64_t ThreadsY() const { return std::uint64_t{groups.y} * groupSize.y; }
    std::uint64_t ThreadsZ() const { return std::uint64_t{groups.z} * groupSize.z; }
};

using CpuKernelFunction = std::function<void(const CpuKernelInvocation&)>;

struct ComputeKernelDefinition {
    std::string programName;
    std::string kernelName;
    // Must equal the GLSL's local_size; the GPU backend logs an error when it differs.
    ThreadGroupSize groupSize{64, 1, 1};
    // The kernel's parameters and buffers. Both backends accept these names (also where the GLSL
    // compiler dropped an unused one) and refuse others with an error.
    std::vector<std::string> floatParameters;
    std::vector<std::string> intParameters;
    std::vector<std::string> buffers;
    // GLSL ES 3.10 compute shader source; empty means the kernel has no GPU form.
    std::string glslSource;
    // The CPU twin; empty means the kernel has no CPU form.
    CpuKernelFunction cpu;
};

class ComputeProgramBackend;

class ComputeProgram {
public:
    // Adds or replaces the definition under its program name.
    static void Register(ComputeKernelDefinition definition);
    static bool IsRegistered(const std::string& programName);

    // The registered program on the chosen backend. Auto takes the GPU when a GL context is
    // current on this thread and falls back to the CPU (error logged) when the shader does not
    // build there; an explicit backend has no fallback. Null, with an error logged, when the
    // program is unknown or cannot be made on that backend.
    static std::unique_ptr<ComputeProgram> Create(const std::string& programName,
                                                  ComputeBackend backend = ComputeBackend::Auto);
    static std::unique_ptr<ComputeProgram> Create(const ComputeKernelDefinition& definition,
                                                  ComputeBackend backend = ComputeBackend::Auto);

    ~ComputeProgram();
    ComputeProgram(const ComputeProgram&) = delete;
    ComputeProgram& operator=(const ComputeProgram&) = delete;

    const std::string& Name() const;
    ComputeBackend Backend() const;

    // 0 for the program's one kernel; -1 with an error for any other name.
    int FindKernel(const std::string& kernelName) const;

    // Parameters and buffers apply from the next dispatch on. A kernel index other than 0, an
    // unknown name or an invalid buffer: error logged, nothing changes, false.
    bool SetFloat(int kernel, const std::string& name, float value);
    bool SetInt(int kernel, const std::string& name, int value);
    // The program keeps no ownership: a buffer released or destroyed before the dispatch makes
    // the dispatch refuse.
    bool SetBuffer(int kernel, const std::string& name, const ComputeBuffer& buffer);

    // The kernel's declared group size; {0, 0, 0} with an error for a bad kernel index.
    ThreadGroupSize GetKernelThreadGroupSizes(int kernel) const;

    // Runs groupsX * groupsY * groupsZ groups. Zero groups along an axis run nothing. Refused
    // (error logged, false, buffers untouched) for a bad kernel index, negative or too many
    // groups, a kernel buffer left unbound or released, or a GPU program whose GL context is not
    // current. The writes are visible to GetData when this returns true.
    bool Dispatch(int kernel, int groupsX, int groupsY, int groupsZ);

private:
    explicit ComputeProgram(std::unique_ptr<ComputeProgramBackend> backend);
    std::unique_ptr<ComputeProgramBackend> m_backend;
};

} // namespace Engine
