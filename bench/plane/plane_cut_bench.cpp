// One hole cut into the level's play plane (201 x 201 vertices, 2 m apart), by a trail's loop of
// 100 points about 30 m across, split into the three parts of PlaneOfCarTravellingDestructor's
// cut: the kernel's dispatch with its uploads and blocking read-back, the mesh update (vertices
// and bounds: the plane is flat-shaded, so its normals stay), and the collider update (the mesh
// assigned again and the tree brought up to date, as the next physics query or step does). Three
// paths in one run:
//   Gpu    the GLSL kernel on a headless GLES 3.1 context, the collider's tree refitted where the
//          cut moved vertices (what the game does behind a hardware GPU),
//   Cpu    the kernel's C++ twin through the same compute contract, the same refit,
//   Naive  the GPU kernel, then the collider's tree thrown away and built anew from every
//          triangle, as a plain "rebuild the collider" would.
// GpuTransfers runs the GPU kernel with a 3-point ring far off the plane: what the uploads, the
// dispatch's fixed cost and the read-back of 160,801 vertices take on their own, so the rest of
// the GPU figure is the inside test of every vertex against the loop's 100 edges.
// DestructPlane itself is timed too, on the GPU to show the parts add up to the real call, and on
// the backend the game picks for this machine (the CPU twin on a software rasteriser). Last, the
// frames per second of the Drive sandbox headless at 540x960 (GPU work included: glFinish per
// frame).
//
// Every iteration starts from the flat plane (restored outside the timing), so each cut moves the
// same vertices by the same depth.

#include "gpu/plane_destruction_kernel.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "platform/compute/compute_buffer.h"
#include "platform/compute/compute_program.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_world.h"
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "platform/run/run_systems.h"
#include "scenes/drive/drive_scene.h"
#include "scenes/level/level_scene.h"
#include "scenes/pieces/play_plane.h"

#include <GLES3/gl3.h>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using Brimvale::Core::GamePlay::PlaneDestructionKernel;
using Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor;
using Clock = std::chrono::steady_clock;

enum class Path { Gpu, GpuTransfers, Cpu, Naive, DestructPlane, Game };

double Ms(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// 99 points on a wobbly ring of 15 m mean radius in the middle of the spawn area, closed as the
// trail closes its loops: back to a point on its first edge (a zero-width spike).
std::vector<glm::vec2> TrailLoop() {
    std::vector<glm::vec2> ring;
    const glm::vec2 centre{-191.5f, 197.5f};
    for (int i = 0; i < 99; ++i) {
        const float angle = 6.2831853f * static_cast<float>(i) / 99.0f;
        const float radius = 15.0f + 2.0f * std::sin(4.0f * angle);
        ring.push_back(centre + radius * glm::vec2(std::cos(angle), std::sin(angle)));
    }
    ring.push_back((ring[0] + ring[1]) * 0.5f);
    return ring;
}

// Forces the collision tree up to date, as the next physics query or step would.
void TouchCollider() {
    Engine::RaycastHit hit;
    Engine::Physics::Raycast({-191.5f, 5.0f, 197.5f}, {0, -1, 0}, 100.0f, Engine::Layers::AllLayers,
                             hit);
}

// The destructor's dispatch, step by step (its own are private): the same buffers, names, group
// count and read-back.
std::vector<glm::vec3> Dispatch(Engine::ComputeProgram& program, const Engine::Mesh& mesh,
                                const std::vector<glm::vec2>& polygon, float depth) {
    const std::vector<glm::vec3>& vertices = mesh.vertices();
    program.SetFloat(0, PlaneDestructionKernel::kHolesDepth, depth);
    Engine::ComputeBuffer zone(static_cast<int>(polygon.size()), 8, program.Backend());
    zone.SetData(polygon.data(), polygon.size() * sizeof(glm::vec2));
    program.SetBuffer(0, PlaneDestructionKernel::kZoneOfDestructionVertices, zone);
    Engine::ComputeBuffer result(static_cast<int>(vertices.size()), 12, program.Backend());
    result.SetData(vertices.data(), vertices.size() * sizeof(glm::vec3));
    program.SetBuffer(0, PlaneDestructionKernel::kResult, result);
    const Engine::ThreadGroupSize size = program.GetKernelThreadGroupSizes(0);
    const int groups = static_cast<int>(
        std::ceil(static_cast<float>(vertices.size()) / static_cast<float>(size.x)));
    program.Dispatch(0, groups, static_cast<int>(size.y), static_cast<int>(size.z));
    zone.Release();
    std::vector<glm::vec3> lowered(vertices.size());
    result.GetData(lowered.data(), lowered.size() * sizeof(glm::vec3));
    return lowered;
}

void BM_PlaneCut(benchmark::State& state, Path path) {
    const bool gpu = path != Path::Cpu && path != Path::Game;
    if (gpu && Engine::GlContext::Current() == nullptr) {
        state.SkipWithError("no headless OpenGL ES 3.1 context");
        return;
    }
    Engine::Runtime runtime;
    Engine::RunSystems systems(runtime, {.parts = Engine::RunSystems::kPhysics});
    Scenes::PlaneSettings settings = Scenes::LevelValues{}.plane;
    settings.backend = path == Path::Game ? Engine::ComputeBackend::Auto
                       : gpu              ? Engine::ComputeBackend::Gpu
                                          : Engine::ComputeBackend::Cpu;
    PlaneOfCarTravellingDestructor* plane = nullptr;
    runtime.RegisterScene("Plane", 0, [&] { plane = &Scenes::BuildPlayPlane(settings); });
    runtime.LoadSceneNow(0);
    if (plane == nullptr || !plane->m_destructionGpuKernel) {
        state.SkipWithError("the plane has no kernel on this backend");
        return;
    }
    Engine::MeshCollider& collider = *plane->planeMeshCollider();
    const Engine::MeshPtr mesh = plane->planeMesh();
    const std::vector<glm::vec3> flat = mesh->vertices();
    const std::vector<glm::vec2> loop =
        path == Path::GpuTransfers
            ? std::vector<glm::vec2>{{1e6f, 1e6f}, {1e6f + 1.0f, 1e6f}, {1e6f, 1e6f + 1.0f}}
            : TrailLoop();
    TouchCollider(); // the first build of the tree is the level's load, not a cut

    double dispatchMs = 0.0, meshMs = 0.0, colliderMs = 0.0;
    std::size_t lowered = 0;
    for (auto _ : state) {
        // Back to the flat plane, untimed.
        mesh->SetVertices(flat);
        collider.SetSharedMesh(path == Path::Naive ? nullptr : mesh);
        TouchCollider();

        const auto start = Clock::now();
        if (path == Path::DestructPlane || path == Path::Game) {
            plane->DestructPlane(loop);
            TouchCollider();
            const auto end = Clock::now();
            state.SetIterationTime(Ms(start, end) / 1000.0);
            continue;
        }
        std::vector<glm::vec3> cut =
            Dispatch(*plane->m_destructionGpuKernel, *mesh, loop, plane->m_holesDepth);
        const auto dispatched = Clock::now();
        mesh->SetVertices(std::move(cut));
        mesh->RecalculateBounds();
        const auto meshed = Clock::now();
        collider.SetSharedMesh(mesh); // Naive: the tree is gone, so this builds it from scratch
        TouchCollider();
        const auto end = Clock::now();

        dispatchMs += Ms(start, dispatched);
        meshMs += Ms(dispatched, meshed);
        colliderMs += Ms(meshed, end);
        state.SetIterationTime(Ms(start, end) / 1000.0);
    }
    for (const glm::vec3& vertex : mesh->vertices()) {
        lowered += vertex.y < -0.5f ? 1 : 0;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["dispatch_ms"] = dispatchMs / n;
    state.counters["mesh_ms"] = meshMs / n;
    state.counters["collider_ms"] = colliderMs / n;
    state.counters["lowered"] = static_cast<double>(lowered);
    state.counters["on_gpu"] =
        plane->m_destructionGpuKernel->Backend() == Engine::ComputeBackend::Gpu ? 1.0 : 0.0;
    runtime.Shutdown();
}

void BM_DriveFrame(benchmark::State& state) {
    Engine::GlContext* context = Engine::GlContext::Current();
    if (context == nullptr) {
        state.SkipWithError("no headless OpenGL ES 3.1 context");
        return;
    }
    Engine::Screen::SetSize(context->Width(), context->Height());
    Engine::Runtime runtime;
    Engine::RunSystems systems(
        runtime, {.parts = Engine::RunSystems::kPhysics | Engine::RunSystems::kRenderer,
                  .context = context});
    Engine::Renderer& renderer = systems.renderer();
    runtime.RegisterScene(Scenes::kDriveSceneName, 0, Scenes::BuildDrive);
    runtime.LoadSceneNow(0);
    for (int frame = 0; frame < 30; ++frame) { // the plane's tree and the GPU copies made
        runtime.Frame(0.02);
    }
    glFinish();
    for (auto _ : state) {
        runtime.Frame(0.02); // one physics step, as at 50 frames a second
        glFinish();
    }
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["triangles"] = static_cast<double>(renderer.lastFrame().triangles);
    runtime.Shutdown();
}

BENCHMARK_CAPTURE(BM_PlaneCut, Gpu, Path::Gpu)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_PlaneCut, GpuTransfers, Path::GpuTransfers)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(1.0);
BENCHMARK_CAPTURE(BM_PlaneCut, Cpu, Path::Cpu)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_PlaneCut, Naive, Path::Naive)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_PlaneCut, DestructPlane, Path::DestructPlane)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK_CAPTURE(BM_PlaneCut, Game, Path::Game)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->MinTime(2.0);
BENCHMARK(BM_DriveFrame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3.0);

// Keeps every repetition's figures so the summary compares medians from this very run.
class SummaryReporter : public benchmark::ConsoleReporter {
public:
    SummaryReporter()
        : ConsoleReporter(isatty(STDOUT_FILENO) != 0 ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (!run.error_occurred && run.run_type == Run::RT_Iteration) {
                std::string name = run.benchmark_name();
                name = name.substr(0, name.find("/min_time"));
                name = name.substr(0, name.find("/repeats"));
                auto& figures = m_runs[name];
                figures["total_ms"].push_back(run.GetAdjustedRealTime());
                for (const auto& [counter, value] : run.counters) {
                    figures[counter].push_back(value);
                }
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void PrintSummary() {
        std::printf(
            "\nOne cut: a 100-point loop 30 m across on the level's 201x201 play plane, in ms "
            "(medians of the repetitions)\n");
        std::printf("%-14s %12s %10s %13s %9s %9s\n", "path", "dispatch+rb", "mesh", "collider",
                    "total", "lowered");
        const char* rows[][2] = {{"BM_PlaneCut/Gpu", "GPU kernel"},
                                 {"BM_PlaneCut/GpuTransfers", "GPU, no edges"},
                                 {"BM_PlaneCut/Cpu", "CPU backend"},
                                 {"BM_PlaneCut/Naive", "naive rebuild"}};
        for (const auto& [name, label] : rows) {
            const auto* f = Find(name);
            if (f == nullptr) {
                std::printf("%-14s (not run)\n", label);
                continue;
            }
            std::printf("%-14s %12.3f %10.3f %13.3f %9.3f %9.0f\n", label, f->at("dispatch_ms"),
                        f->at("mesh_ms"), f->at("collider_ms"), f->at("total_ms"),
                        f->at("lowered"));
        }
        const auto* gpu = Find("BM_PlaneCut/Gpu");
        const auto* cpu = Find("BM_PlaneCut/Cpu");
        const auto* naive = Find("BM_PlaneCut/Naive");
        const auto* real = Find("BM_PlaneCut/DestructPlane");
        if (gpu != nullptr && cpu != nullptr) {
            std::printf("kernel: CPU backend / GPU = %.2f\n",
                        cpu->at("dispatch_ms") / gpu->at("dispatch_ms"));
        }
        if (cpu != nullptr && naive != nullptr) {
            // The game's own refit: the CPU backend's, the one a software rasteriser gets.
            std::printf("collider: full rebuild / the game's refit = %.1f\n",
                        naive->at("collider_ms") / cpu->at("collider_ms"));
        }
        if (real != nullptr) {
            std::printf("DestructPlane on the GPU, collider brought up to date: %.3f ms "
                        "(goal: under 4 ms)\n",
                        real->at("total_ms"));
        }
        if (const auto* game = Find("BM_PlaneCut/Game")) {
            std::printf("DestructPlane as the game builds the plane (the %s backend here): %.3f ms "
                        "(goal: under 4 ms)\n",
                        game->at("on_gpu") > 0.5 ? "GPU" : "CPU", game->at("total_ms"));
        }
        if (const auto* drive = Find("BM_DriveFrame/real_time")) {
            std::printf("Drive sandbox headless at 540x960: %.1f frames per second "
                        "(%.0f triangles a frame)\n",
                        drive->at("fps"), drive->at("triangles"));
        }
    }

private:
    // The median of each figure over the repetitions of one benchmark.
    const std::map<std::string, double>* Find(const std::string& name) {
        const auto found = m_runs.find(name);
        if (found == m_runs.end()) {
            return nullptr;
        }
        auto& medians = m_medians[name];
        for (auto [counter, values] : found->second) {
            std::sort(values.begin(), values.end());
            medians[counter] = values[values.size() / 2];
        }
        return &medians;
    }
    std::map<std::string, std::map<std::string, std::vector<double>>> m_runs;
    std::map<std::string, std::map<std::string, double>> m_medians;
};

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    // Made before any run so the GPU runs and the Drive frames find it current.
    std::unique_ptr<Engine::GlContext> context;
    if (Engine::GlContext::HeadlessAvailable()) {
        context = Engine::GlContext::CreateHeadless(Engine::GlContext::kDefaultWidth,
                                                    Engine::GlContext::kDefaultHeight);
        if (context != nullptr) {
            std::printf("GPU: %s\n", context->Renderer().c_str());
        }
    }
    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintSummary();
    benchmark::Shutdown();
    return 0;
}
