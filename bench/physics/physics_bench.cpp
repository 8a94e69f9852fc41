// Physics steps per second of a level's worth of driving: the player and 8, 32 or 64 police cars
// on the level's play plane (480 m a side, 2 m spacing), all driving, each car with the level's
// own settings and spawned as the level spawns them (a random spot each, spread over the spawn
// area); and the cost of rebuilding that ground's collision surface after a hole is cut, as a
// refit and fresh. Time is a step's; counters: steps/s, and x_realtime = steps/s over the 50
// steps the game needs each second.

#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "platform/core/core.h"
#include "platform/core/grid_mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/run/run_systems.h"
#include "scenes/level/level_scene.h"

#include <benchmark/benchmark.h>
#include <glm/geometric.hpp>
#include <memory>

namespace {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::FourWheelCar;

const Scenes::LevelValues& Values() {
    static const Scenes::LevelValues values;
    return values;
}

Engine::MeshPtr PlaneMesh() {
    const Scenes::PlaneSettings& plane = Values().plane;
    return Engine::GridMesh(plane.cellsX, plane.cellsZ, plane.spacing, {plane.minX, plane.minZ},
                            "Plane");
}

glm::vec3 PlaneCentre() {
    const Scenes::PlaneSettings& plane = Values().plane;
    return {plane.minX + 0.5f * static_cast<float>(plane.cellsX) * plane.spacing, 0.0f,
            plane.minZ + 0.5f * static_cast<float>(plane.cellsZ) * plane.spacing};
}

// Police re-aim at the player every half second, as the pursuit does. A police car that meets
// another car would end the attempt or blow up in the level; here it comes back at a new random
// spot (as a freshly spawned one), so the 64 stay 64 and stay spread as the level keeps them,
// never piled up round the player.
class Chaser final : public Engine::Behaviour {
public:
    void FixedUpdate() override {
        if (m_respawn && car) {
            m_respawn = false;
            const int x = Engine::Random::Range(FourWheelCar::kSpawnMinX, FourWheelCar::kSpawnEndX);
            const int z = Engine::Random::Range(FourWheelCar::kSpawnMinZ, FourWheelCar::kSpawnEndZ);
            transform().SetPositionAndRotation({static_cast<float>(x), 0.7f, static_cast<float>(z)},
                                               glm::quat(1, 0, 0, 0));
            auto* body = gameObject().GetComponent<Engine::Rigidbody>();
            body->SetVelocity(glm::vec3(0.0f));
            body->SetAngularVelocity(glm::vec3(0.0f));
            ++respawns;
        }
        if (++m_steps % 25 == 0 && car && target) {
            car->RotateToPoint(target->position());
        }
    }
    void OnTriggerEnter(Engine::Collider& other) override {
        m_respawn = m_respawn || other.gameObject().GetComponent<FourWheelCar>() != nullptr;
    }
    Engine::Ref<FourWheelCar> car;
    Engine::Ref<Engine::Transform> target;
    static inline int respawns = 0;

private:
    int m_steps = 0;
    bool m_respawn = false;
};

// The player weaves at random and turns back toward the middle near the plane's edge.
class Weaver final : public Engine::Behaviour {
public:
    void FixedUpdate() override {
        if (++m_steps % 25 != 0 || !car) {
            return;
        }
        const glm::vec3 p = transform().position();
        const glm::vec3 centre = PlaneCentre();
        if (glm::length(glm::vec2(p.x - centre.x, p.z - centre.z)) > 140.0f) {
            car->RotateToPoint(centre);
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
    Engine::MeshPtr mesh = PlaneMesh();
    Engine::MeshCollider* plane = nullptr;

    explicit Level(int police) {
        Engine::Random::InitState(2024);
        runtime.RegisterScene("Bench", 0, [this, police] {
            Engine::GameObject& ground = Engine::GameObject::Create("Plane");
            ground.SetLayer(Engine::Layers::Plane);
            plane = &ground.AddComponent<Engine::MeshCollider>();
            plane->SetSharedMesh(mesh);
            const glm::vec3 spawn = PlaneCentre() + glm::vec3(0.0f, 0.7f, 0.0f);
            Engine::GameObject& player =
                BuildCar("Player", CarLivery::Player, spawn, Values().playerCar);
            player.AddComponent<Weaver>().car = player.GetComponent<FourWheelCar>();
            for (int i = 0; i < police; ++i) {
                Engine::GameObject& cop = BuildCar("Police" + std::to_string(i), CarLivery::Police,
                                                   spawn, Values().policeCar);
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
    Chaser::respawns = 0;
    for (auto _ : state) {
        level.runtime.Frame(0.02); // one frame of 0.02 s is one physics step
    }
    state.counters["steps/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["x_realtime"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 50.0, benchmark::Counter::kIsRate);
    state.counters["respawns/s"] = benchmark::Counter(static_cast<double>(Chaser::respawns) * 50.0 /
                                                      static_cast<double>(state.iterations()));
    state.counters["non_finite"] = static_cast<double>(level.systems.physics().nonFiniteResets());
}
// The same 30 s of chase each run (the seed is fixed): two builds time the same steps.
BENCHMARK(BM_ChaseSteps)->Arg(8)->Arg(32)->Arg(64)->Iterations(1500)->Unit(benchmark::kMicrosecond);

// A hole of 30 m across lowered into the plane, the surface assigned again and one step run.
void BM_PlaneRebuild(benchmark::State& state) {
    const bool fresh = state.range(0) != 0;
    Level level(0);
    std::vector<glm::vec3> vertices = level.mesh->vertices();
    const glm::vec3 centre = PlaneCentre();
    int frame = 0;
    for (auto _ : state) {
        const float depth = (++frame % 2 == 0) ? -3.0f : 0.0f;
        for (glm::vec3& v : vertices) {
            if (glm::length(glm::vec2(v.x - centre.x, v.z - centre.z)) < 15.0f) {
                v.y = depth;
            }
        }
        auto mesh = fresh ? PlaneMesh() : level.mesh;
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
