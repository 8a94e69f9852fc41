#pragma once
// A structured buffer for compute kernels: `count` elements of `stride` bytes. On the GPU backend
// it is a shader storage buffer of the GL context current when it was made; on the CPU backend it
// is plain memory. Programs of either backend take buffers of either kind (a mismatch is staged
// through a copy), so game code never has to know which one it got.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace Engine {

enum class ComputeBackend {
    Auto, // GPU when a GL context is current on this thread, else CPU
    Gpu,
    Cpu,
};

const char* ToString(ComputeBackend backend);

// The backend that runs kernels fastest on this thread: the GPU behind a current hardware
// context; the CPU without a context or behind a software rasteriser, where a compute shader runs
// on the same cores several times slower than the kernel's C++ form.
ComputeBackend FastestBackend();

struct ComputeBufferState;

class ComputeBuffer {
public:
    // The largest buffer either backend makes, in bytes; GPUs cap storage blocks well below it.
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 30;

    // `count` > 0 elements of `stride` bytes, `stride` a positive multiple of 4 (the layout of
    // 32-bit floats and ints kernels read). Contents start zeroed. Bad sizes, a GPU buffer with
    // no current GL context, or a failed allocation give an invalid buffer and an error log.
    ComputeBuffer(int count, int stride, ComputeBackend backend = ComputeBackend::Auto);
    ~ComputeBuffer();
    ComputeBuffer(ComputeBuffer&&) noexcept;
    ComputeBuffer& operator=(ComputeBuffer&&) noexcept;
    ComputeBuffer(const ComputeBuffer&) = delete;
    ComputeBuffer& operator=(const ComputeBuffer&) = delete;

    bool IsValid() const { return m_state != nullptr; }
    int Count() const;
    int Stride() const;
    std::size_t SizeBytes() const;
    // Gpu or Cpu for a valid buffer (never Auto); Auto for an invalid one.
    ComputeBackend Backend() const;

    // Copies `bytes` bytes into the start of the buffer. More than SizeBytes(), a null source or
    // an invalid buffer: nothing is written, an error is logged, false.
    bool SetData(const void* data, std::size_t bytes);
    // Copies the first `bytes` bytes out. On the GPU this waits for every dispatch that writes
    // the buffer to finish. Errors as for SetData.
    bool GetData(void* out, std::size_t bytes) const;

    template <class T> bool SetData(std::span<const T> values) {
        return SetData(values.data(), values.size_bytes());
    }
    template <class T> bool GetData(std::span<T> values) const {
        return GetData(values.data(), values.size_bytes());
    }

    // Frees the storage now; the buffer becomes invalid. Programs it was bound to refuse to
    // dispatch until another buffer is bound under that name.
    void Release();

    // For the compute backends.
    const std::shared_ptr<ComputeBufferState>& State() const { return m_state; }

private:
    std::shared_ptr<ComputeBufferState> m_state;
};

} // namespace Engine
