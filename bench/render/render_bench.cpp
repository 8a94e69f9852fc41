// Frames per second of a busy scene drawn headless at the phone's 540x960: about 2000 cubes on a
// ground with a grid, a few long ribbons, the sun with shadows, the camera high behind and
// looking down as the game holds it, far enough back that every cube is in view. Also the cost of
// the same frame without GL (culling, LODs and visibility only).
//
// BRIMVALE_BENCH_SCREENSHOT=file.png saves the last drawn frame, to look at the scene.

#include "platform/core/core.h"
#include "platform/render/gl_context.h"
#include "platform/render/renderer.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/light.h"
#include "platform/render/scene/line_renderer.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/render/scene/primitives.h"

#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>
#include <cmath>
#include <cstdlib>
#include <glm/geometric.hpp>
#include <glm/gtc/quaternion.hpp>

namespace {

using Engine::Color;

// RunFrames registers this as the builder of the Bench scene. The loops below make 45 by 44 boxes,
// 1980 in all, and six ribbons of 300 points, so a changed bound changes the workload and breaks
// comparison with earlier results.
void BuildScene() {
    Engine::GameObject& sun = Engine::GameObject::Create("Sun");
    sun.transform().SetEulerAngles({55, -35, 0});
    sun.AddComponent<Engine::Light>();

    Engine::GameObject& cameraObject = Engine::GameObject::Create("Camera");
    cameraObject.SetTag("MainCamera");
    cameraObject.transform().SetPosition({0, 105, -52});
    cameraObject.transform().SetEulerAngles({55, 0, 0});
    cameraObject.AddComponent<Engine::Camera>().farClipPlane = 400.0f;

    // The ground and the boxes are all given this one mesh; size, angle and colour come from each
    // object's own transform and material.
    const auto cube = Engine::Primitives::Box(glm::vec3(1.0f));
    Engine::GameObject& ground = Engine::GameObject::Create("Ground");
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.transform().SetLocalScale({300, 1, 300});
    ground.AddComponent<Engine::MeshFilter>().mesh = cube;
    auto& groundLook = ground.AddComponent<Engine::MeshRenderer>();
    groundLook.material.color = {0.86f, 0.79f, 0.64f, 1};
    groundLook.material.grid.enabled = true;
    groundLook.castShadows = false;

    const Color palette[] = {{0.95f, 0.3f, 0.2f, 1},   {0.2f, 0.55f, 0.95f, 1},
                             {0.98f, 0.8f, 0.2f, 1},   {0.3f, 0.8f, 0.4f, 1},
                             {0.95f, 0.95f, 0.95f, 1}, {0.15f, 0.15f, 0.18f, 1}};
    int index = 0;
    for (int x = -22; x < 23; ++x) {
        for (int z = -22; z < 22; ++z) {
            Engine::GameObject& object = Engine::GameObject::Create("Box");
            // The grid is shifted 20 units along z, giving z from -32.8 to 70.4 and x from -52.8
            // to 52.8. The ribbons share that shift, so they stay over the boxes.
            object.transform().SetPosition({x * 2.4f, 0.6f, z * 2.4f + 20.0f});
            // A repeatable yaw instead of a random one, so every run draws the same scene. The
            // remainder keeps its sign: x = -22, z = -22 gives -1056 % 90 = -66 degrees.
            object.transform().SetEulerAngles({0, static_cast<float>((x * 37 + z * 11) % 90), 0});
            object.transform().SetLocalScale({1.6f, 1.2f, 2.4f});
            object.AddComponent<Engine::MeshFilter>().mesh = cube;
            object.AddComponent<Engine::MeshRenderer>().material.color = palette[index++ % 6];
        }
    }
    for (int ring = 0; ring < 6; ++ring) {
        auto& line = Engine::GameObject::Create("Trail").AddComponent<Engine::LineRenderer>();
        std::vector<glm::vec3> points;
        for (int i = 0; i < 300; ++i) {
            // The last point has a = 299 * 0.021 = 6.279, just short of a full turn (6.283), so a
            // ribbon nearly meets its own start.
            const float a = static_cast<float>(i) * 0.021f;
            // The sine adds five ripples of 2 units per turn. The base radius grows by 6 per ring,
            // from 8 for ring 0 to 38 for ring 5.
            const float r = 8.0f + ring * 6.0f + std::sin(a * 5.0f) * 2.0f;
            points.push_back({std::cos(a) * r, 0.3f, std::sin(a) * r + 20.0f});
        }
        line.SetPositions(std::move(points));
        line.startWidth = 0.4f;
        line.endWidth = 2.0f;
        line.startColor = {0.1f, 0.95f, 1.0f, 0.0f};
        line.endColor = {0.1f, 0.95f, 1.0f, 0.9f};
        // Rings 1, 3 and 5 are closed and the others left open, so both kinds of line are in the
        // scene.
        line.loop = ring % 2 == 1;
    }
}

void RunFrames(benchmark::State& state, Engine::GlContext* context) {
    Engine::Runtime runtime;
    Engine::Renderer renderer(context);
    runtime.AddSystem(renderer);
    runtime.RegisterScene("Bench", 0, BuildScene);
    runtime.LoadSceneNow(0);
    runtime.Frame(1.0 / 60.0); // uploads and shader warm-up stay out of the timing
    for (auto _ : state) {
        // The step handed to the runtime is fixed, so the simulated time per iteration does not
        // depend on how fast the machine is.
        runtime.Frame(1.0 / 60.0);
        if (context != nullptr) {
            // Waits until the GPU has finished the frame; without it the timing could cover little
            // more than queuing the commands.
            glFinish();
        }
    }
    // kIsRate divides the iteration count by the measured time, which yields frames per second.
    state.counters["fps"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    // These three counters describe the last frame only, not an average over the run.
    state.counters["visible"] = renderer.lastFrame().visible;
    state.counters["draw_calls"] = renderer.lastFrame().drawCalls;
    state.counters["triangles"] = static_cast<double>(renderer.lastFrame().triangles);
    if (const char* path = std::getenv("BRIMVALE_BENCH_SCREENSHOT"); path && context != nullptr) {
        renderer.SaveScreenshotPng(path);
    }
    runtime.Shutdown();
    // The renderer is a local declared after the runtime and so is destroyed first; it has to be
    // unregistered while both still exist.
    runtime.RemoveSystem(renderer);
}

void FramesDrawn(benchmark::State& state) {
    // Static because the benchmark library may call this function several times while it settles
    // the iteration count; later calls reuse the same context, or the same null.
    static auto context = Engine::GlContext::HeadlessAvailable()
                              ? Engine::GlContext::CreateHeadless(540, 960)
                              : nullptr;
    if (!context) {
        state.SkipWithError("no headless OpenGL ES 3.1 context");
        // SkipWithError only marks the run as failed and does not leave the function, so the
        // return is what keeps a null context out of RunFrames.
        return;
    }
    RunFrames(state, context.get());
}

void FramesCulledWithoutGl(benchmark::State& state) {
    RunFrames(state, nullptr);
}

// Real time is used here because waiting in glFinish may cost little CPU time, which would inflate
// the fps figure.
BENCHMARK(FramesDrawn)->Unit(benchmark::kMillisecond)->MinTime(3.0)->UseRealTime();
BENCHMARK(FramesCulledWithoutGl)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
