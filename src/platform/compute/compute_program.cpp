/*
 * Keeps the registry of kernel definitions and checks calls on compute programs before a backend
 * sees them. A definition is copied out of the registry by name, turned into a GPU or CPU backend
 * and wrapped in a ComputeProgram. The setters only store values in the backend's maps; Dispatch
 * resolves the stored buffers, checks the group counts and hands both to Run. Buffers must
 * therefore be set before a dispatch, and values stay set from one dispatch to the next. A mutex
 * guards the registry, while a program's own maps have no lock.
 */
#include "platform/compute/compute_program.h"

#include "platform/compute/compute_internal.h"
#include "platform/core/log.h"
#include "platform/render/gl_context.h"

#include <limits>
#include <mutex>

namespace Engine {

namespace {

struct Registry {
    std::mutex mutex;
    std::map<std::string, ComputeKernelDefinition, std::less<>> definitions;
};

// Built on the first call, so a Register that runs during the static initialisation of another
// source file still finds a constructed registry.
Registry& Kernels() {
    static Registry registry;
    return registry;
}

std::string Prefix(const ComputeProgramBackend& backend) {
    return "ComputeProgram \"" + backend.Definition().programName + "\" (" +
           ToString(backend.Kind()) + "): ";
}

} // namespace

float CpuKernelInvocation::GetFloat(const std::string& name) const {
    // The map is const here, so operator[], which inserts missing names, is not an option; find
    // leaves the map as it was.
    const auto found = floats.find(name);
    return found != floats.end() ? found->second : 0.0f;
}

int CpuKernelInvocation::GetInt(const std::string& name) const {
    const auto found = ints.find(name);
    return found != ints.end() ? found->second : 0;
}

CpuBufferView CpuKernelInvocation::GetBuffer(const std::string& name) const {
    const auto found = buffers.find(name);
    return found != buffers.end() ? found->second : CpuBufferView{};
}

void ComputeProgram::Register(ComputeKernelDefinition definition) {
    Registry& registry = Kernels();
    std::lock_guard lock(registry.mutex);
    // The key is copied out first, because the definition that holds it is moved from in the next
    // statement.
    std::string name = definition.programName;
    registry.definitions.insert_or_assign(std::move(name), std::move(definition));
}

bool ComputeProgram::IsRegistered(const std::string& programName) {
    Registry& registry = Kernels();
    std::lock_guard lock(registry.mutex);
    return registry.definitions.contains(programName);
}

std::unique_ptr<ComputeProgram> ComputeProgram::Create(const std::string& programName,
                                                       ComputeBackend backend) {
    ComputeKernelDefinition definition;
    {
        // The lock covers only the lookup and the copy. Building the backend, which may compile a
        // shader, happens after it is released and on a copy that a later Register of the same
        // name cannot change.
        Registry& registry = Kernels();
        std::lock_guard lock(registry.mutex);
        const auto found = registry.definitions.find(programName);
        if (found == registry.definitions.end()) {
            Log::Error("ComputeProgram: no program named \"" + programName + "\" is registered");
            return nullptr;
        }
        definition = found->second;
    }
    return Create(definition, backend);
}

std::unique_ptr<ComputeProgram> ComputeProgram::Create(const ComputeKernelDefinition& definition,
                                                       ComputeBackend backend) {
    const std::string name = "ComputeProgram \"" + definition.programName + "\": ";
    if (definition.groupSize.x == 0 || definition.groupSize.y == 0 || definition.groupSize.z == 0) {
        Log::Error(name + "a thread-group size of 0 is not a kernel");
        return nullptr;
    }
    // Auto asks only whether a context is current; it does not consult FastestBackend. With a
    // current context and an empty glslSource, Auto logs two errors and goes on to the CPU form,
    // while Gpu logs one and returns null.
    const bool wantGpu = backend == ComputeBackend::Gpu ||
                         (backend == ComputeBackend::Auto && GlContext::Current() != nullptr);
    if (wantGpu) {
        if (definition.glslSource.empty()) {
            Log::Error(name + "has no GLSL form");
        } else if (auto gpu = CreateGlComputeBackend(definition)) {
            // The constructor is private, so std::make_unique cannot reach it.
            return std::unique_ptr<ComputeProgram>(new ComputeProgram(std::move(gpu)));
        }
        if (backend == ComputeBackend::Gpu) {
            return nullptr;
        }
        Log::Error(name + "falling back to the CPU kernel");
    }
    if (!definition.cpu) {
        Log::Error(name + "has no CPU form");
        return nullptr;
    }
    return std::unique_ptr<ComputeProgram>(new ComputeProgram(CreateCpuComputeBackend(definition)));
}

ComputeProgram::ComputeProgram(std::unique_ptr<ComputeProgramBackend> backend)
    : m_backend(std::move(backend)) {}

ComputeProgram::~ComputeProgram() = default;

const std::string& ComputeProgram::Name() const {
    return m_backend->Definition().programName;
}

ComputeBackend ComputeProgram::Backend() const {
    return m_backend->Kind();
}

// The -1 may be passed on as it is: the setters and Dispatch refuse it through CheckKernel.
int ComputeProgram::FindKernel(const std::string& kernelName) const {
    if (kernelName == m_backend->Definition().kernelName) {
        return 0;
    }
    Log::Error(Prefix(*m_backend) + "has no kernel \"" + kernelName + "\"");
    return -1;
}

namespace {

bool CheckKernel(const ComputeProgramBackend& backend, int kernel, const char* operation) {
    if (kernel == 0) {
        return true;
    }
    Log::Error(Prefix(backend) + operation + " with kernel index " + std::to_string(kernel) +
               "; the program has only kernel 0");
    return false;
}

} // namespace

bool ComputeProgram::SetFloat(int kernel, const std::string& name, float value) {
    if (!CheckKernel(*m_backend, kernel, "SetFloat")) {
        return false;
    }
    if (!m_backend->AcceptsFloat(name)) {
        Log::Error(Prefix(*m_backend) + "no float parameter \"" + name + "\"");
        return false;
    }
    m_backend->floats.insert_or_assign(name, value);
    return true;
}

bool ComputeProgram::SetInt(int kernel, const std::string& name, int value) {
    if (!CheckKernel(*m_backend, kernel, "SetInt")) {
        return false;
    }
    if (!m_backend->AcceptsInt(name)) {
        Log::Error(Prefix(*m_backend) + "no int parameter \"" + name + "\"");
        return false;
    }
    m_backend->ints.insert_or_assign(name, value);
    return true;
}

bool ComputeProgram::SetBuffer(int kernel, const std::string& name, const ComputeBuffer& buffer) {
    if (!CheckKernel(*m_backend, kernel, "SetBuffer")) {
        return false;
    }
    if (!m_backend->AcceptsBuffer(name)) {
        Log::Error(Prefix(*m_backend) + "no buffer \"" + name + "\"");
        return false;
    }
    if (!buffer.IsValid()) {
        Log::Error(Prefix(*m_backend) + "buffer \"" + name + "\" is invalid or released");
        return false;
    }
    // Stored as a weak_ptr, so the binding does not keep the storage alive; Dispatch learns
    // through lock() whether it still exists.
    m_backend->buffers.insert_or_assign(name, buffer.State());
    return true;
}

ThreadGroupSize ComputeProgram::GetKernelThreadGroupSizes(int kernel) const {
    if (!CheckKernel(*m_backend, kernel, "GetKernelThreadGroupSizes")) {
        return {};
    }
    return m_backend->GroupSize();
}

bool ComputeProgram::Dispatch(int kernel, int groupsX, int groupsY, int groupsZ) {
    if (!CheckKernel(*m_backend, kernel, "Dispatch")) {
        return false;
    }
    const std::string prefix = Prefix(*m_backend);
    // Tested before the casts below, where -1 would turn into 4294967295 and be reported as a
    // count over the limit.
    if (groupsX < 0 || groupsY < 0 || groupsZ < 0) {
        Log::Error(prefix + "negative group count in Dispatch(" + std::to_string(groupsX) + ", " +
                   std::to_string(groupsY) + ", " + std::to_string(groupsZ) + ")");
        return false;
    }
    // The limit depends on the backend: the CPU one takes up to 65535 groups per axis, so 65536 is
    // refused there, while the GPU one reports what its context allows.
    const ThreadGroupSize limit = m_backend->MaxGroups();
    if (static_cast<std::uint32_t>(groupsX) > limit.x ||
        static_cast<std::uint32_t>(groupsY) > limit.y ||
        static_cast<std::uint32_t>(groupsZ) > limit.z) {
        Log::Error(prefix + "Dispatch(" + std::to_string(groupsX) + ", " + std::to_string(groupsY) +
                   ", " + std::to_string(groupsZ) + ") exceeds the group limit (" +
                   std::to_string(limit.x) + ", " + std::to_string(limit.y) + ", " +
                   std::to_string(limit.z) + ")");
        return false;
    }
    // Holds a shared_ptr to each required buffer until Run returns, so the raw state pointers the
    // backends keep while staging stay valid.
    ComputeDetail::BoundBuffers bound;
    for (const std::string& name : m_backend->RequiredBuffers()) {
        const auto found = m_backend->buffers.find(name);
        if (found == m_backend->buffers.end()) {
            Log::Error(prefix + "buffer \"" + name + "\" was never set");
            return false;
        }
        auto state = found->second.lock();
        if (!state) {
            Log::Error(prefix + "buffer \"" + name + "\" was released before the dispatch");
            return false;
        }
        bound.emplace(name, std::move(state));
    }
    // Comes after the buffer checks, so Dispatch(0, 0, 1, 1) with a required buffer unset still
    // fails. With the buffers in place it succeeds without entering Run, and so without the GPU
    // backend's context check.
    if (groupsX == 0 || groupsY == 0 || groupsZ == 0) {
        return true;
    }
    return m_backend->Run({static_cast<std::uint32_t>(groupsX), static_cast<std::uint32_t>(groupsY),
                           static_cast<std::uint32_t>(groupsZ)},
                          bound);
}

} // namespace Engine
