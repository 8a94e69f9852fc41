// One hole cut into a play-plane mesh, the way the plane destructor makes it (upload the polygon
// and the vertices, dispatch ceil(V / 64) groups, read the vertices back), on three paths:
//   Gpu    the GLSL kernel on a headless GLES 3.1 context (Mesa's llvmpipe here, a phone's GPU
//          in the game),
//   Cpu    the kernel's C++ twin through the same compute contract,
//   Naive  the textbook way: a winding number by summing the angles each edge turns, in double.
// After the runs it prints the ratios between them, all measured in this one run.

#include "gpu/plane_destruction_kernel.h"
#include "platform/compute/compute_buffer.h"
#include "platform/render/gl_context.h"

#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Brimvale::Core::GamePlay::PlaneDestructionKernel;
using Engine::ComputeBackend;
using Engine::ComputeBuffer;
using Engine::ComputeProgram;

// A square plane of side 64 units with `count` vertices on a grid, flat at height 0.
std::vector<glm::vec3> Plane(int count) {
    const int side = static_cast<int>(std::lround(std::sqrt(static_cast<double>(count))));
    const float spacing = 64.0f / static_cast<float>(side - 1);
    std::vector<glm::vec3> vertices;
    vertices.reserve(static_cast<std::size_t>(side) * side);
    for (int z = 0; z < side; ++z) {
        for (int x = 0; x < side; ++x) {
            vertices.emplace_back(static_cast<float>(x) * spacing, 0.0f,
                                  static_cast<float>(z) * spacing);
        }
    }
    return vertices;
}

// A trail's loop: 48 points on a wobbly ring over a good part of the plane, closed like the trail
// closes it (back to a point on its first edge).
std::vector<glm::vec2> TrailLoop() {
    std::vector<glm::vec2> ring;
    const int points = 48;
    for (int i = 0; i < points; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / points;
        const float radius = 20.0f + 4.0f * std::sin(5.0f * angle);
        ring.emplace_back(32.0f + radius * std::cos(angle), 32.0f + radius * std::sin(angle));
    }
    ring.push_back((ring[0] + ring[1]) * 0.5f);
    return ring;
}

constexpr float kDepth = 2.0f;

void CutThroughProgram(ComputeProgram& program, ComputeBackend buffers,
                       std::vector<glm::vec3>& vertices, const std::vector<glm::vec2>& polygon) {
    program.SetFloat(0, PlaneDestructionKernel::kHolesDepth, kDepth);
    ComputeBuffer zone(static_cast<int>(polygon.size()), 8, buffers);
    zone.SetData(std::span<const glm::vec2>(polygon));
    program.SetBuffer(0, PlaneDestructionKernel::kZoneOfDestructionVertices, zone);
    ComputeBuffer result(static_cast<int>(vertices.size()), 12, buffers);
    result.SetData(std::span<const glm::vec3>(vertices));
    program.SetBuffer(0, PlaneDestructionKernel::kResult, result);
    const Engine::ThreadGroupSize size = program.GetKernelThreadGroupSizes(0);
    const int groups = static_cast<int>(
        std::ceil(static_cast<float>(vertices.size()) / static_cast<float>(size.x)));
    program.Dispatch(0, groups, static_cast<int>(size.y), static_cast<int>(size.z));
    zone.Release();
    result.GetData(std::span<glm::vec3>(vertices));
}

bool InsideByWinding(glm::vec2 p, const std::vector<glm::vec2>& polygon) {
    double turned = 0.0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const glm::vec2 a = polygon[i] - p;
        const glm::vec2 b = polygon[(i + 1) % polygon.size()] - p;
        turned += std::atan2(static_cast<double>(a.x) * b.y - static_cast<double>(a.y) * b.x,
                             static_cast<double>(a.x) * b.x + static_cast<double>(a.y) * b.y);
    }
    return std::abs(turned) > 3.14159265358979;
}

void CutNaively(std::vector<glm::vec3>& vertices, const std::vector<glm::vec2>& polygon) {
    for (glm::vec3& vertex : vertices) {
        if (InsideByWinding({vertex.x, vertex.z}, polygon)) {
            vertex.y -= kDepth;
        }
    }
}

void BM_CutGpu(benchmark::State& state) {
    if (Engine::GlContext::Current() == nullptr) {
        state.SkipWithError("no headless OpenGL ES 3.1 context");
        return;
    }
    auto program = PlaneDestructionKernel::CreateProgram(ComputeBackend::Gpu);
    if (program == nullptr) {
        state.SkipWithError("the kernel does not build on this GPU");
        return;
    }
    std::vector<glm::vec3> vertices = Plane(static_cast<int>(state.range(0)));
    const std::vector<glm::vec2> polygon = TrailLoop();
    for (auto _ : state) {
        CutThroughProgram(*program, ComputeBackend::Gpu, vertices, polygon);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(vertices.size()));
}

void BM_CutCpu(benchmark::State& state) {
    auto program = PlaneDestructionKernel::CreateProgram(ComputeBackend::Cpu);
    std::vector<glm::vec3> vertices = Plane(static_cast<int>(state.range(0)));
    const std::vector<glm::vec2> polygon = TrailLoop();
    for (auto _ : state) {
        CutThroughProgram(*program, ComputeBackend::Cpu, vertices, polygon);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(vertices.size()));
}

void BM_CutNaive(benchmark::State& state) {
    std::vector<glm::vec3> vertices = Plane(static_cast<int>(state.range(0)));
    const std::vector<glm::vec2> polygon = TrailLoop();
    for (auto _ : state) {
        CutNaively(vertices, polygon);
        benchmark::DoNotOptimize(vertices.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(vertices.size()));
}

// A phone-sized plane mesh, and one four times finer. Real time: the GPU's work is not on this
// thread's clock.
BENCHMARK(BM_CutGpu)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CutCpu)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CutNaive)->Arg(16384)->Arg(65536)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's time per cut so the ratios come from this very run.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colour only on a terminal, so logs stay plain.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                std::string name = run.benchmark_name();
                if (const auto suffix = name.find("/real_time"); suffix != std::string::npos) {
                    name.erase(suffix);
                }
                m_seconds[name] =
                    run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintRatios() const {
        for (const char* size : {"16384", "65536"}) {
            const double gpu = Seconds("BM_CutGpu/", size);
            const double cpu = Seconds("BM_CutCpu/", size);
            const double naive = Seconds("BM_CutNaive/", size);
            std::printf("%s vertices:", size);
            if (gpu > 0 && cpu > 0) {
                std::printf("  cpu/gpu %.2f", cpu / gpu);
            }
            if (gpu > 0 && naive > 0) {
                std::printf("  naive/gpu %.2f", naive / gpu);
            }
            if (cpu > 0 && naive > 0) {
                std::printf("  naive/cpu %.2f", naive / cpu);
            }
            std::printf("\n");
        }
    }

private:
    double Seconds(const std::string& name, const char* size) const {
        const auto found = m_seconds.find(name + size);
        return found != m_seconds.end() ? found->second : 0.0;
    }
    std::map<std::string, double> m_seconds;
};

// The naive path is a different algorithm: say how far its holes differ from the kernel's (only
// vertices on or within rounding of the outline may), so its timing compares like with like.
void PrintAgreement() {
    std::vector<glm::vec3> kernel = Plane(65536);
    std::vector<glm::vec3> naive = kernel;
    const std::vector<glm::vec2> polygon = TrailLoop();
    PlaneDestructionKernel::CutHoles(kernel, polygon, kDepth);
    CutNaively(naive, polygon);
    std::size_t lowered = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < kernel.size(); ++i) {
        lowered += kernel[i].y < 0.0f ? 1 : 0;
        differing += kernel[i].y != naive[i].y ? 1 : 0;
    }
    std::printf("65536 vertices: the kernel lowers %zu, the naive cut differs on %zu\n", lowered,
                differing);
}

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Made before any run so the GPU runs find it current; the CPU runs ask for CPU buffers.
    std::unique_ptr<Engine::GlContext> context;
    if (Engine::GlContext::HeadlessAvailable()) {
        context = Engine::GlContext::CreateHeadless(16, 16);
        if (context != nullptr) {
            std::printf("GPU: %s\n", context->Renderer().c_str());
        }
    }
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    PrintAgreement();
    benchmark::Shutdown();
    return 0;
}
