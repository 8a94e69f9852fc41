#include "scenes/drive/drive_scene.h"

#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "input/four_wheel_car_interactor.h"
#include "input/one_touch_observer.h"
#include "level/level_state_observer.h"
#include "level/player_car_seeker.h"
#include "platform/core/core.h"
#include "platform/core/mesh.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/light.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/render/scene/primitives.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <vector>

namespace Scenes {

namespace {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::FourWheelCar;

// Every value of the scene, with its reason.
struct DriveValues {
    // The ground covers the cars' spawn area (x -350..-33, z 36..359) with 200 m to spare all
    // round, so a drive of a minute or more stays on it.
    glm::vec3 groundCentre{-190.0f, 0.0f, 200.0f};
    int groundCells = 180;
    float groundSpacing = 4.0f;                           // m: flat, so big triangles lose nothing
    Engine::Color groundColor{0.86f, 0.78f, 0.62f, 1.0f}; // warm sand
    float gridSpacing = 4.0f;                             // m: a faint line per cell

    // Steering: a drag of 40 % of the screen's width gives input 1 (45 degrees, past the lock).
    float steeringGain = 2.5f;
    float steeringWeakness = 1.0f;

    // Loose boxes in a loose row ahead of where the car spawns.
    int boxes = 6;
    float boxSize = 1.2f;     // m: a crate a car shoves aside
    float boxMass = 60.0f;    // kg: light enough to fly, heavy enough to be felt
    float boxesAhead = 35.0f; // m in front of the car
    float boxSpacing = 2.5f;  // m between boxes across the road
    Engine::Color boxColor{0.35f, 0.62f, 0.95f, 1.0f};

    // Camera behind and above, looking down at about 55 degrees, easing after the car.
    glm::vec3 cameraOffset{0.0f, 14.0f, -11.0f};
    float cameraPitch = 55.0f;                // degrees
    float cameraFollow = 0.12f;               // share of the gap closed per step
    glm::vec3 sunAngles{50.0f, -30.0f, 0.0f}; // high, to the side
};

Engine::MeshPtr GroundMesh(const DriveValues& values) {
    auto mesh = std::make_shared<Engine::Mesh>();
    mesh->name = "DriveGround";
    const int cells = values.groundCells;
    const float half = cells * values.groundSpacing * 0.5f;
    std::vector<glm::vec3> vertices;
    vertices.reserve(static_cast<size_t>((cells + 1) * (cells + 1)));
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            vertices.emplace_back(x * values.groundSpacing - half, 0.0f,
                                  z * values.groundSpacing - half);
        }
    }
    std::vector<std::int32_t> triangles;
    const int row = cells + 1;
    for (int z = 0; z < cells; ++z) {
        for (int x = 0; x < cells; ++x) {
            const int a = z * row + x;
            triangles.insert(triangles.end(), {a, a + row, a + 1, a + 1, a + row, a + row + 1});
        }
    }
    mesh->SetVertices(std::move(vertices));
    mesh->SetTriangles(std::move(triangles));
    mesh->RecalculateNormals();
    mesh->RecalculateBounds();
    return mesh;
}

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// Starts the drive once the car has taken its spot, puts the boxes in front of it, and reports
// the car for --stats every frame.
class DriveSandbox final : public Engine::Behaviour {
public:
    void Start() override {
        if (car.IsAbsent()) {
            return;
        }
        car->StartRoutine("Accelerate");
        const Engine::Transform& t = car->transform();
        for (int i = 0; i < values.boxes; ++i) {
            const float across =
                (static_cast<float>(i) - (values.boxes - 1) * 0.5f) * values.boxSpacing;
            Engine::GameObject& box = Engine::GameObject::Create("Box" + std::to_string(i));
            box.transform().SetPosition(
                t.position() + t.forward() * values.boxesAhead + t.right() * across +
                glm::vec3(0.0f, values.boxSize * 0.5f - t.position().y, 0.0f));
            box.AddComponent<Engine::BoxCollider>().SetSize(glm::vec3(values.boxSize));
            box.AddComponent<Engine::Rigidbody>().SetMass(values.boxMass);
            box.AddComponent<Engine::MeshFilter>().mesh =
                Engine::Primitives::Box(glm::vec3(values.boxSize));
            auto& look = box.AddComponent<Engine::MeshRenderer>();
            look.material.color = values.boxColor;
            look.material.flatShading = true;
            m_boxes.emplace_back(box.GetComponent<Engine::Rigidbody>());
        }
        if (seeker) {
            seeker->m_playerTransform = Engine::Ref<Engine::Transform>(&car->transform());
            seeker->LookPlayerOnStart();
            seeker->StartSeeking();
        }
    }

    void Update() override {
        if (car.IsAbsent()) {
            return;
        }
        const auto* body = car->gameObject().GetComponent<Engine::Rigidbody>();
        const glm::vec3 position = car->transform().position();
        const glm::vec3 velocity = body != nullptr ? body->velocity() : glm::vec3(0.0f);
        bool finite = Finite(position) && Finite(velocity);
        for (const Engine::Ref<Engine::Rigidbody>& box : m_boxes) {
            finite = finite && (box.IsAbsent() ||
                                (Finite(box->transform().position()) && Finite(box->velocity())));
        }
        const Engine::PhysicsWorld* world = Engine::PhysicsWorld::Current();
        m_nanSeen = m_nanSeen || !finite || (world != nullptr && world->nonFiniteResets() > 0);
        Engine::Stats::Set("car_speed", finite ? glm::length(velocity) : 0.0);
        Engine::Stats::Set("car_x", finite ? position.x : 0.0);
        Engine::Stats::Set("car_z", finite ? position.z : 0.0);
        Engine::Stats::Set("nan_seen", m_nanSeen ? 1.0 : 0.0);
    }

    DriveValues values;
    Engine::Ref<FourWheelCar> car;
    Engine::Ref<Brimvale::Core::GamePlay::PlayerCarSeeker> seeker;

private:
    std::vector<Engine::Ref<Engine::Rigidbody>> m_boxes;
    bool m_nanSeen = false;
};

} // namespace

void BuildDrive() {
    const DriveValues values;
    if (Engine::PhysicsWorld::Current() == nullptr) {
        Engine::Log::Error("The Drive scene needs a physics world; the car will stand still");
    }

    Engine::GameObject& sun = Engine::GameObject::Create("Sun");
    sun.transform().SetEulerAngles(values.sunAngles);
    sun.AddComponent<Engine::Light>();

    Engine::GameObject& ground = Engine::GameObject::Create("Ground");
    ground.SetLayer(Engine::Layers::Plane);
    ground.transform().SetPosition(values.groundCentre);
    const Engine::MeshPtr mesh = GroundMesh(values);
    ground.AddComponent<Engine::MeshFilter>().mesh = mesh;
    auto& groundLook = ground.AddComponent<Engine::MeshRenderer>();
    groundLook.material.color = values.groundColor;
    groundLook.material.grid.enabled = true;
    groundLook.material.grid.spacing = values.gridSpacing;
    groundLook.castShadows = false;
    ground.AddComponent<Engine::MeshCollider>().SetSharedMesh(mesh);

    // The singletons first, so the interactor finds them when it is created.
    Engine::GameObject::Create("TouchInput")
        .AddComponent<Brimvale::Core::UserInput::OneTouchObserver>();
    Engine::GameObject::Create("LevelState")
        .AddComponent<Brimvale::Core::GamePlay::LevelStateObserver>();

    Engine::GameObject& carObject = BuildCar("PlayerCar", CarLivery::Player, {0.0f, 0.7f, 0.0f});
    auto* car = carObject.GetComponent<FourWheelCar>();

    auto& interactor = Engine::GameObject::Create("CarInteractor")
                           .AddComponent<Brimvale::Core::UserInput::FourWheelCarInteractor>();
    interactor.m_carToInteractWith = car;
    interactor.m_intensityOfCarInteracting = values.steeringGain;
    interactor.m_weaknessOfCarInteracting = values.steeringWeakness;

    Engine::GameObject& camera = Engine::GameObject::Create("Camera");
    camera.AddComponent<Engine::Camera>();
    camera.transform().SetEulerAngles({values.cameraPitch, 0.0f, 0.0f});
    auto& seeker = camera.AddComponent<Brimvale::Core::GamePlay::PlayerCarSeeker>();
    seeker.m_bias = values.cameraOffset;
    seeker.m_speedOfSeeking = values.cameraFollow;

    auto& sandbox = Engine::GameObject::Create("DriveSandbox").AddComponent<DriveSandbox>();
    sandbox.car = car;
    sandbox.seeker = &seeker;
}

} // namespace Scenes
