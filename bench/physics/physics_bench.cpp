// Physics steps per second of a level's worth of driving: the player and 8, 32 or 64 police cars
// on a 400 m x 400 m mesh ground with 2 m spacing (the level's play plane), all driving; and the
// cost of rebuilding that ground's collision surface after a hole is cut, as a refit and fresh.
// Time is a step's; counters: steps/s, and x_realtime = steps/s over the 50 steps the game needs
// each second.

#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "platform/core/core.h"
#include "platform/core/grid_mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/run/run_systems.h"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>
#include <memory>

namespace {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::FourWheelCar;

constexpr glm::vec3 kPlaneCentre{-200.0f, 0.0f, 200.0f};
constexpr int kPlaneCells = 200; // a side, 2 m apart, as the level's plane
constexpr float kPlaneSpacing = 2.0f;

Engine::MeshPtr PlaneMesh(int cells, float spacing) {
    const float half = static_cast<float>(cells) * spacing * 0.5f;
    return Engine::GridMesh(cells, cells, spacing, {-half, -half}, "Plane");
}

// Police re-aim at the player every half second, as the pursuit does.
class Chaser final : public Engine::Behaviour {
public:
    void FixedUpdate() override {
        if (++m_steps % 25 == 0 && car && target) {
            car->RotateToPoint(target->position());
        }
    }
    Engine::Ref<FourWheelCar> car;
    Engine::Ref<Engine::Transform> target;

private:
    int m_steps = 0;
};

// The player weaves at random and turns back toward the middle near the plane's edge.
class Weaver final : public Engine::Behaviour {
public:
    void FixedUpdate() override {
        if (++m_steps % 25 != 0 || !car) {
            return;
        }
        const glm::vec3 p = transform().position();
        if (glm::length(glm::vec2(p.x - kPlaneCentre.x, p.z - kPlaneCentre.z)) > 140.0f) {
            car->RotateToPoint(kPlaneCentre);
        } else {
            car->RotateInRightLeftDirection(Engine::Random::Range(-1.0f, 1.0f), 1.0f);
        }
    }
    Engine::Ref<FourWheelCar> car;

private:
    int m_steps = 0;
};

struct Level {
    Engine::Runtime runtime;
    Engine::RunSystems systems{runtime, {.parts = Engine::RunSystems::kPhysics}};
    Engine::MeshPtr mesh = PlaneMesh(kPlaneCells, kPlaneSpacing);
    Engine::MeshCollider* plane = nullptr;

    explicit Level(int police) {
        Engine::Random::InitState(2024);
        runtime.RegisterScene("Bench", 0, [this, police] {
            Engine::GameObject& ground = Engine::GameObject::Create("Plane");
            ground.SetLayer(Engine::Layers::Plane);
            ground.transform().SetPosition(kPlaneCentre);
            plane = &ground.AddComponent<Engine::MeshCollider>();
            plane->SetSharedMesh(mesh);
            Engine::GameObject& player = BuildCar("Player", CarLivery::Player, {0, 0.7f, 0});
            player.AddComponent<Weaver>().car = player.GetComponent<FourWheelCar>();
            for (int i = 0; i < police; ++i) {
                Engine::GameObject& cop =
                    BuildCar("Police" + std::to_string(i), CarLivery::Police, {0, 0.7f, 0});
                auto& chase = cop.AddComponent<Chaser>();
                chase.car = cop.GetComponent<FourWheelCar>();
                chase.target = &player.transform();
            }
        });
        runtime.LoadSceneNow(0);
        runtime.Frame(0.02);
        for (FourWheelCar* car : Engine::FindObjectsOfType<FourWheelCar>()) {
            car->StartRoutine("Accelerate");
        }
        for (int i = 0; i < 250; ++i) { // past the burst, into the chase
            runtime.Frame(0.02);
        }
    }
};

void BM_ChaseSteps(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        level.runtime.Frame(0.02); // one frame of 0.02 s is one physics step
    }
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 50.0, benchmark::Counter::kIsRate);
    state.counters["non_finite"] = static_cast<double>(level.systems.physics().nonFiniteResets());
}
BENCHMARK(BM_ChaseSteps)->Arg(8)->Arg(32)->Arg(64)->Unit(benchmark::kMicrosecond);

// A hole of 30 m across lowered into the plane, the surface assigned again and one step run.
void BM_PlaneRebuild(benchmark::State& state) {
    const bool fresh = state.range(0) != 0;
    Level level(0);
    std::vector<glm::vec3> vertices = level.mesh->vertices();
    int frame = 0;
    for (auto _ : state) {
        const float depth = (++frame % 2 == 0) ? -3.0f : 0.0f;
        for (glm::vec3& v : vertices) {
            if (glm::length(glm::vec2(v.x, v.z)) < 15.0f) {
                v.y = depth;
            }
        }
        auto mesh = fresh ? PlaneMesh(kPlaneCells, kPlaneSpacing) : level.mesh;
        mesh->SetVertices(vertices);
        if (fresh) {
            // The collider refits whenever the triangles read the same as its last ones, whatever
            // mesh they come in: dropping the surface first makes it build the tree anew.
            level.plane->SetSharedMesh(nullptr);
        }
        level.plane->SetSharedMesh(mesh);
        level.runtime.Frame(0.02);
    }
}
BENCHMARK(BM_PlaneRebuild)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
