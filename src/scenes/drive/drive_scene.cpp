#include "scenes/drive/drive_scene.h"

#include "ai/police.h"
#include "camera/player_car_seeker.h"
#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "input/four_wheel_car_interactor.h"
#include "input/one_touch_observer.h"
#include "level/level_state_observer.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "plane/plane_stats.h"
#include "plane/trail_settings.h"
#include "platform/core/core.h"
#include "platform/input/input.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/scene/camera.h"
#include "platform/render/scene/light.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/render/scene/primitives.h"
#include "scenes/pieces/car_views.h"
#include "scenes/pieces/play_plane.h"

#include <cmath>
#include <glm/geometric.hpp>
#include <memory>
#include <string>
#include <vector>

namespace Scenes {

namespace {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::CarSettings;
using Brimvale::Core::GamePlay::FourWheelCar;
using Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor;

double s_testHoleInterval = 0.0;

// Every value of the scene, with its reason.
struct DriveValues {
    // The game's own plane: the cars spawn on it as in a level, and the test holes show what a
    // closed loop does to it.
    PlaneSettings plane;

    // Where the sandbox puts the player's car once it has drawn its spawn point: the middle of
    // the plane's near edge, 45 m in, heading +z, so a straight drive has 350 m (17 s at cruise)
    // of ground ahead and a turn either way has 200 m.
    float startInFromEdge = 45.0f; // m
    float startHeight = 0.7f;      // m: the wheels just touching, the springs take the weight

    // Steering: a drag of 40 % of the screen's width gives input 1 (45 degrees, past the lock).
    float steeringGain = 2.5f;
    float steeringWeakness = 1.0f;

    // Share of the remaining wheel rotation the player's wheel views close per step. A wheel at
    // 20 m/s turns 67 degrees a step; the views trail it by spin * (1 - s) / s, and the
    // interpolation takes the short way round, so s must keep spin / s under 180 degrees: 0.7
    // holds up to about 37 m/s while still taking the jitter out of a bump.
    float wheelViewSmoothness = 0.7f;
    // Seconds between searches for the second car's drawn level: a change of level shows the
    // new level's wheels at rest for at most this long, and the search does not run every step.
    float lodSearchInterval = 0.25f;
    // The second car drives beside the player's, ahead and to the left, so both are in view
    // (and a first turn to the right, as the drive test makes, does not run into it).
    float detailCarRight = -4.5f; // m along the player car's right: negative is to its left
    float detailCarAhead = 6.0f;  // m
    Engine::Color detailCarColor{0.98f, 0.76f, 0.1f, 1.0f}; // a taxi yellow next to the red

    // Loose boxes in a loose row ahead of where the car spawns.
    int boxes = 6;
    float boxSize = 1.2f;     // m: a crate a car shoves aside
    float boxMass = 60.0f;    // kg: light enough to fly, heavy enough to be felt
    float boxesAhead = 35.0f; // m in front of the car
    float boxSpacing = 2.5f;  // m between boxes across the road
    Engine::Color boxColor{0.35f, 0.62f, 0.95f, 1.0f};

    // Test holes: a wobbly loop like a trail's, wide enough to swallow a car. The camera shows
    // about 20 m ahead of the car, so the near rim (8 m ahead) and most of the pit are in view
    // at once; at cruise the car is over the rim half a second later.
    float holeAhead = 16.0f; // m from the car to the hole's centre
    float holeRadius = 8.0f; // m
    int holePoints = 96;     // about a trail's loop
    double holeInterval = 0.0;

    // Parked police cars without drivers, off to the right: something to swallow with a loop,
    // and police on the plane, so the level's observer keeps the sandbox running.
    int parkedCars = 2;
    float parkedAhead = 60.0f;  // m in front of the start
    float parkedRight = 25.0f;  // m to its right
    float parkedSpacing = 8.0f; // m between them
    // The level's observer counts only police cars with a pursuit brain: one such car, never
    // started, waits this far in from the far corner of the plane (about 500 m from the start),
    // so the observer sees police on the plane and the sandbox runs on.
    float keeperInFromCorner = 20.0f; // m

    // The player's trail: the game's own values, so loops cut holes as in a level.
    Brimvale::Core::GamePlay::TrailSettings trail;

    // Camera behind and above, looking down at about 55 degrees, easing after the car.
    glm::vec3 cameraOffset{0.0f, 14.0f, -11.0f};
    float cameraPitch = 55.0f;                // degrees
    float cameraFollow = 0.12f;               // share of the gap closed per step
    glm::vec3 sunAngles{50.0f, -30.0f, 0.0f}; // high, to the side
};

bool Finite(const glm::vec3& v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

// A loop around a point `ahead` metres in front of the car, its radius wobbling by an eighth as
// a hand-drawn trail's would.
std::vector<glm::vec2> TestHole(const Engine::Transform& car, const DriveValues& values) {
    glm::vec2 forward(car.forward().x, car.forward().z);
    forward = glm::length(forward) > 1e-4f ? glm::normalize(forward) : glm::vec2(0.0f, 1.0f);
    const glm::vec2 centre =
        glm::vec2(car.position().x, car.position().z) + forward * values.holeAhead;
    std::vector<glm::vec2> ring;
    ring.reserve(static_cast<std::size_t>(values.holePoints));
    for (int i = 0; i < values.holePoints; ++i) {
        const float angle =
            6.2831853f * static_cast<float>(i) / static_cast<float>(values.holePoints);
        const float radius = values.holeRadius * (1.0f + 0.125f * std::sin(3.0f * angle));
        ring.push_back(centre + radius * glm::vec2(std::cos(angle), std::sin(angle)));
    }
    return ring;
}

// Starts the drive once the cars have drawn their spawn points: puts the player's car at the
// start, the second car beside it and the boxes in front, cuts test holes, and reports the car for
// --stats every frame.
class DriveSandbox final : public Engine::Behaviour {
public:
    void Start() override {
        if (car.IsAbsent()) {
            return;
        }
        Engine::Transform& t = car->transform();
        const PlaneSettings& plane = values.plane;
        t.SetPositionAndRotation(
            {plane.minX + 0.5f * static_cast<float>(plane.cellsX) * plane.spacing,
             values.startHeight, plane.minZ + values.startInFromEdge},
            glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
        car->StartRoutine("Accelerate");
        if (detailCar) {
            detailCar->transform().SetPositionAndRotation(t.position() +
                                                              t.right() * values.detailCarRight +
                                                              t.forward() * values.detailCarAhead,
                                                          t.rotation());
            detailCar->StartRoutine("Accelerate");
        }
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
        if (keeper) {
            keeper->SetPosition({plane.minX + values.keeperInFromCorner, values.startHeight,
                                 plane.minZ + static_cast<float>(plane.cellsZ) * plane.spacing -
                                     values.keeperInFromCorner});
        }
        for (size_t i = 0; i < parked.size(); ++i) {
            if (parked[i]) {
                const float right =
                    values.parkedRight + values.parkedSpacing * static_cast<float>(i);
                parked[i]->SetPositionAndRotation(t.position() + t.forward() * values.parkedAhead +
                                                      t.right() * right,
                                                  t.rotation());
            }
        }
        if (seeker) {
            seeker->m_playerTransform = Engine::Ref<Engine::Transform>(&car->transform());
            seeker->LookPlayerOnStart();
            seeker->StartSeeking();
        }
        Engine::Stats::Set("holes_cut", 0.0);
    }

    void Update() override {
        if (car.IsAbsent()) {
            return;
        }
        bool cut = Engine::Input::GetKeyDown(Engine::Key::Space);
        if (values.holeInterval > 0.0) {
            m_sinceHole += Engine::Time::deltaTime();
            if (m_sinceHole >= values.holeInterval) {
                m_sinceHole -= values.holeInterval;
                cut = true;
            }
        }
        if (cut) {
            CutTestHole();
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
        Brimvale::Core::GamePlay::PublishBodiesBelowPlane(0.0f); // the intact surface is at 0
    }

    DriveValues values;
    std::vector<Engine::Ref<Engine::Transform>> parked; // placed at the start with the rest
    Engine::Ref<Engine::Transform> keeper;              // the far police car
    Engine::Ref<FourWheelCar> car;
    Engine::Ref<FourWheelCar> detailCar;
    Engine::Ref<Brimvale::Core::GamePlay::PlayerCarSeeker> seeker;

private:
    void CutTestHole() {
        auto plane = PlaneOfCarTravellingDestructor::GetInstance();
        if (plane.IsAbsent()) {
            return; // GetInstance said why
        }
        plane->DestructPlane(TestHole(car->transform(), values));
        ++m_holesCut;
        Engine::Stats::Set("holes_cut", m_holesCut);
    }

    std::vector<Engine::Ref<Engine::Rigidbody>> m_boxes;
    bool m_nanSeen = false;
    double m_sinceHole = 0.0;
    int m_holesCut = 0;
};

} // namespace

void SetTestHoleInterval(double seconds) {
    s_testHoleInterval = std::isfinite(seconds) && seconds > 0.0 ? seconds : 0.0;
}

void BuildDrive() {
    DriveValues values;
    values.holeInterval = s_testHoleInterval;
    if (Engine::PhysicsWorld::Current() == nullptr) {
        Engine::Log::Error("The Drive scene needs a physics world; the cars will stand still");
    }

    Engine::GameObject& sun = Engine::GameObject::Create("Sun");
    sun.transform().SetEulerAngles(values.sunAngles);
    sun.AddComponent<Engine::Light>();

    BuildPlayPlane(values.plane);

    // The singletons first, so the interactor and the wheel updaters find them when created.
    Engine::GameObject::Create("TouchInput")
        .AddComponent<Brimvale::Core::UserInput::OneTouchObserver>();
    Engine::GameObject::Create("LevelState")
        .AddComponent<Brimvale::Core::GamePlay::LevelStateObserver>();

    // The player's car first: finds by type meet it before the second car.
    Engine::GameObject& carObject = BuildCar("PlayerCar", CarLivery::Player, {0.0f, 0.7f, 0.0f});
    auto* car = carObject.GetComponent<FourWheelCar>();
    AddSmoothWheelViews(carObject, values.wheelViewSmoothness);
    Brimvale::Core::GamePlay::BuildDestructingTrail(carObject.transform(), values.trail);

    CarSettings detailLook;
    detailLook.playerColor = values.detailCarColor;
    Engine::GameObject& detailObject =
        BuildCar("DetailCar", CarLivery::Player, {0.0f, 0.7f, 0.0f}, detailLook);
    detailObject.SetTag("Untagged"); // one player's car: the red one
    AddCarDetailLevels(detailObject, detailLook);
    AddDetailLevelWheelViews(detailObject, values.lodSearchInterval);

    auto& interactor = Engine::GameObject::Create("CarInteractor")
                           .AddComponent<Brimvale::Core::UserInput::FourWheelCarInteractor>();
    interactor.m_carToInteractWith = car;
    interactor.m_intensityOfCarInteracting = values.steeringGain;
    interactor.m_weaknessOfCarInteracting = values.steeringWeakness;

    Engine::GameObject& camera = Engine::GameObject::Create("Camera");
    camera.SetTag("MainCamera");
    camera.AddComponent<Engine::Camera>();
    camera.transform().SetEulerAngles({values.cameraPitch, 0.0f, 0.0f});
    auto& seeker = camera.AddComponent<Brimvale::Core::GamePlay::PlayerCarSeeker>();
    seeker.m_bias = values.cameraOffset;
    seeker.m_speedOfSeeking = values.cameraFollow;

    // Made before the sandbox, so its random spot is drawn before the sandbox moves it away.
    Engine::GameObject& keeper =
        BuildCar("KeeperPolice", CarLivery::Police, {0.0f, values.startHeight, 0.0f});
    keeper.AddComponent<Brimvale::Core::GamePlay::AI::Police>();

    auto& sandbox = Engine::GameObject::Create("DriveSandbox").AddComponent<DriveSandbox>();
    sandbox.values = values;
    sandbox.car = car;
    sandbox.detailCar = detailObject.GetComponent<FourWheelCar>();
    sandbox.seeker = &seeker;
    for (int i = 0; i < values.parkedCars; ++i) {
        Engine::GameObject& parked =
            BuildCar("ParkedPolice" + std::to_string(i), CarLivery::Police, {0.0f, 0.7f, 0.0f});
        sandbox.parked.emplace_back(&parked.transform());
    }
    sandbox.keeper = &keeper.transform();
}

} // namespace Scenes
