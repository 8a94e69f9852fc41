// The CPU backend: the kernel's C++ twin runs on the calling thread over the whole grid.

#include "platform/compute/compute_internal.h"
#include "platform/core/log.h"

#include <algorithm>
#include <vector>

namespace Engine {

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class CpuComputeBackend final : public ComputeProgramBackend {
public:
    using ComputeProgramBackend::ComputeProgramBackend;

    ComputeBackend Kind() const override { return ComputeBackend::Cpu; }
    ThreadGroupSize GroupSize() const override { return m_definition.groupSize; }
    bool AcceptsFloat(const std::string& name) const override {
        return Contains(m_definition.floatParameters, name);
    }
    bool AcceptsInt(const std::string& name) const override {
        return Contains(m_definition.intParameters, name);
    }
    bool AcceptsBuffer(const std::string& name) const override {
        return Contains(m_definition.buffers, name);
    }
    // Every declared buffer must be bound, even one the kernel leaves untouched; the GPU backend
    // asks only for the blocks its linked shader kept.
    std::vector<std::string> RequiredBuffers() const override { return m_definition.buffers; }
    // The least every GLES 3.1 device offers, so a dispatch the CPU takes also runs on a GPU.
    ThreadGroupSize MaxGroups() const override { return {65535, 65535, 65535}; }

    // Builds one invocation from copies of the stored parameters, calls the kernel once and
    // returns when it is done. The kernel itself loops over the threads.
    bool Run(ThreadGroupSize groups, const ComputeDetail::BoundBuffers& bound) override {
        CpuKernelInvocation invocation;
        invocation.groups = groups;
        invocation.groupSize = m_definition.groupSize;
        invocation.floats = floats;
        invocation.ints = ints;

        // GPU buffers (made while a context was current) are staged through host copies.
        std::vector<std::pair<ComputeBufferState*, std::vector<std::byte>>> staged;
        for (const auto& [name, state] : bound) {
            CpuBufferView view{nullptr, state->count, state->stride};
            if (state->backend == ComputeBackend::Cpu) {
                // The kernel works directly on the buffer's own memory, so nothing has to be
                // copied back for this kind.
                view.data = state->host.data();
            } else {
                std::vector<std::byte> copy(state->Bytes());
                if (!state->Read(copy.data(), copy.size())) {
                    Log::Error("ComputeProgram \"" + m_definition.programName +
                               "\" (Cpu): could not stage GPU buffer \"" + name + "\"");
                    // The kernel has not run yet and no staged copy has been written back, so the
                    // buffers keep their contents.
                    return false;
                }
                staged.emplace_back(state.get(), std::move(copy));
                // Stays valid while `staged` grows: moving a vector hands over its heap block
                // without relocating the bytes.
                view.data = staged.back().second.data();
            }
            invocation.buffers.insert_or_assign(name, view);
        }
        // Calling an empty function would throw; ComputeProgram::Create has already refused
        // definitions without a CPU form.
        m_definition.cpu(invocation);
        bool ok = true;
        for (auto& [state, copy] : staged) {
            // Each staged buffer is written back, since the definition does not say which ones the
            // kernel changes. Write stands left of && so that one failure does not skip the
            // remaining buffers.
            ok = state->Write(copy.data(), copy.size()) && ok;
        }
        return ok;
    }
};

} // namespace

std::unique_ptr<ComputeProgramBackend>
CreateCpuComputeBackend(const ComputeKernelDefinition& definition) {
    return std::make_unique<CpuComputeBackend>(definition);
}

} // namespace Engine
