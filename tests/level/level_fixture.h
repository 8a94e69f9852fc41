/*
 * Gives level tests a complete, playable scene and handles to its parts. LoadLevel keeps the
 * options, registers Build as a scene and loads it, so a reload inside a test runs Build again
 * with the same options. Build makes the UI just before the level manager that is wired to it,
 * then adds the cars and the zone, overwriting the fixture's pointers on the way. A pointer copied
 * before a reload therefore belongs to the earlier scene. Tests that need known positions let one
 * frame pass, move the cars with Place, then call StartLevel.
 */
#pragma once
// A small level built the way the level scene builds its own, in the same set-up order: touch
// observer, play plane, level state observer, interactor already holding the chosen car, level
// manager with its menus and end panel, the player cars, the police, the zone of death under the
// plane. Cars take random spots when they start; tests put them where they want afterwards.

#include "ai/police.h"
#include "car/car_model.h"
#include "car/four_wheel_car.h"
#include "input/four_wheel_car_interactor.h"
#include "input/one_touch_observer.h"
#include "level/level_manager.h"
#include "level/level_state_observer.h"
#include "level/level_state_observer_access.h"
#include "plane/plane_of_car_travelling_destructor.h"
#include "plane/zone_of_death.h"
#include "platform/core/grid_mesh.h"
#include "platform/physics/physics_fixture.h"
#include "platform/render/scene/mesh_renderer.h"
#include "platform/storage/settings_store.h"
#include "platform/ui/button.h"
#include "platform/ui/graphic.h"
#include "platform/ui/text.h"

#include <functional>
#include <string>
#include <vector>

namespace Testing {

using Brimvale::Core::GamePlay::BuildCar;
using Brimvale::Core::GamePlay::CarLivery;
using Brimvale::Core::GamePlay::FourWheelCar;
using Brimvale::Core::GamePlay::LevelStateObserver;
using Brimvale::Core::GamePlay::PlaneOfCarTravellingDestructor;
using Brimvale::Core::GamePlay::ZoneOfDeath;
using Brimvale::Core::GamePlay::AI::Police;

class LevelTest : public PhysicsTest {
public: // read by the tests' tables of cases
    // The plane: x -400..0, z 0..400 (the cars' spawn area and more), flat at height 0.
    static constexpr float kMinX = -400.0f;
    static constexpr float kMinZ = 0.0f;
    // Serves for both sides, so the far edges lie at x = -400 + 400 = 0 and z = 0 + 400 = 400. The
    // mesh and the zone's volume are both sized from it.
    static constexpr float kSize = 400.0f;
    // The zone's trigger volume: a slab 20..40 m under the plane.
    static constexpr float kTriggerTop = -20.0f;

    struct Options {
        int playerCars = 2;
        int police = 2;
        float recheck = 0.5f;     // s between re-aims
        float followAhead = 0.0f; // m ahead of the player
        // The outcome tests find the win at index 0, a destroyed car at 1 and an arrest at 2, so a
        // list of 2 has no picture for an arrest.
        int endPictures = 3;      // entries of LevelEndImages
        // Index 0 follows a win and index 1 a loss.
        int buttonPictures = 2;   // entries of WinLoseButtonImages
        bool withPlane = true;
        // Runs at the end of the build, after everything above was made.
        std::function<void()> extra;
    };

    // The explosion has to be registered before Build runs, because Build loads it for the cars. A
    // bare object with a name is enough, since Explosions counts by name.
    void SetUp() override {
        Engine::SetSettingsStore(nullptr); // a fresh in-memory store
        Engine::Resources::Register(kExplosion,
                                    [](Engine::GameObject& root) { root.SetName("Explosion"); });
    }
    // The store is replaced last, so anything written to the settings while the base class tears
    // down does not reach the next test.
    void TearDown() override {
        PhysicsTest::TearDown();
        Engine::SetSettingsStore(nullptr);
    }

    static constexpr const char* kExplosion = "Effects/TestExplosion";

    // Registers the level (so reloads rebuild it) and loads it.
    void LoadLevel() { LoadLevel(Options{}); }
    // Build takes no arguments and reads opts, so opts must be set before the load. A second call
    // in the same test registers the level again and loads that newest entry.
    void LoadLevel(const Options& options) {
        opts = options;
        // The scene captures the fixture, not a copy of the options, so a reload sees whatever
        // opts holds at that moment.
        levelIndex = AddScene("1", [this] { Build(); });
        runtime.LoadSceneNow(levelIndex);
    }

    void Build() {
        Engine::GameObject::Create("TouchInput")
            .AddComponent<Brimvale::Core::UserInput::OneTouchObserver>();
        if (opts.withPlane) {
            Engine::GameObject& plane = MeshGround(PlaneMesh(), "Plane");
            // The filter shares the collider's mesh, so both describe the same 400 m square.
            plane.AddComponent<Engine::MeshFilter>().mesh =
                plane.GetComponent<Engine::MeshCollider>()->sharedMesh();
            plane.AddComponent<PlaneOfCarTravellingDestructor>();
        }
        Engine::GameObject::Create("LevelStateObserver").AddComponent<LevelStateObserver>();
        interactor = &Engine::GameObject::Create("CarInteractor")
                          .AddComponent<Brimvale::Core::UserInput::FourWheelCarInteractor>();
        interactor->m_intensityOfCarInteracting = 2.0f;
        interactor->m_weaknessOfCarInteracting = 1.0f;

        // Must come before the manager is wired below, which copies the pointers that BuildUi
        // sets.
        BuildUi();
        manager = &Engine::GameObject::Create("LevelManager").AddComponent<LevelManager>();
        manager->Shop = shop;
        manager->StartClick = start;
        manager->levelText = label;
        manager->StartMenu = startMenu;
        manager->WinLosePanel = panel;
        manager->WinLoseButton = panelButton;
        manager->HomeButton = home;
        manager->WinLoseButtonImage = panelButtonImage;
        manager->WinLoseImage = endImage;
        // Each picture is a separate texture with its own name and shade, so a test can tell by
        // comparison which one the panel shows.
        for (int i = 0; i < opts.endPictures; ++i) {
            manager->LevelEndImages.push_back(
                Engine::Texture::Solid({0.1f * i, 0, 0, 1}, "end" + std::to_string(i)));
        }
        for (int i = 0; i < opts.buttonPictures; ++i) {
            manager->WinLoseButtonImages.push_back(
                Engine::Texture::Solid({0, 0.1f * i, 0, 1}, "button" + std::to_string(i)));
        }

        // A reload would otherwise append the new cars behind pointers to the earlier scene's
        // cars, and index 0 would name a car that is gone.
        playerCars.clear();
        for (int i = 0; i < opts.playerCars; ++i) {
            // The cars stand 10 m apart: the first at x = -100, the second at x = -110.
            Engine::GameObject& car = BuildCar("PlayerCar" + std::to_string(i), CarLivery::Player,
                                               {-100.0f - 10.0f * i, 0.7f, 100.0f});
            car.GetComponent<FourWheelCar>()->m_destructParticles =
                Engine::Resources::Load(kExplosion);
            manager->PlayerCars.emplace_back(car);
            playerCars.push_back(car.GetComponent<FourWheelCar>());
        }
        // What the scene's editor would hold: the stored choice, so the observer reads it.
        if (!playerCars.empty()) {
            // The index is computed from the number of cars, so this needs a filled list. With no
            // player cars the interactor is given none, and Player() must not be dereferenced.
            interactor->m_carToInteractWith = playerCars[static_cast<size_t>(
                LevelManager::StoredPlayerCarIndex(static_cast<int>(playerCars.size()), false))];
        }

        police.clear();
        for (int i = 0; i < opts.police; ++i) {
            Engine::GameObject& car = BuildCar("Police" + std::to_string(i), CarLivery::Police,
                                               {-200.0f - 10.0f * i, 0.7f, 200.0f});
            car.GetComponent<FourWheelCar>()->m_destructParticles =
                Engine::Resources::Load(kExplosion);
            Police& brain = car.AddComponent<Police>();
            brain.m_intervalOfRecheckingPlayerPosition = opts.recheck;
            brain.m_forwardFollowMultiplayer = opts.followAhead;
            police.push_back(&brain);
        }

        Engine::GameObject& zone = Engine::GameObject::Create("ZoneOfDeath");
        // The volume is 20 m high and centred 10 m below its top, at y = -30, so it spans -40 to
        // -20. The extra 200 m on each side gives a 100 m overhang all round: x from -500 to 100
        // and z from -100 to 500.
        zone.transform().SetPosition({kMinX + kSize / 2, kTriggerTop - 10.0f, kMinZ + kSize / 2});
        auto& volume = zone.AddComponent<Engine::BoxCollider>();
        volume.SetSize({kSize + 200.0f, 20.0f, kSize + 200.0f});
        volume.SetIsTrigger(true);
        // The local object hides the member of the same name, so the member needs this-> here.
        this->zone = &zone.AddComponent<ZoneOfDeath>();
        // Counted before the extra step runs, so that step sees 1 on the first load and 2 on the
        // first reload and can act on one of them alone.
        ++builds;
        if (opts.extra) {
            opts.extra();
        }
    }

    // Start, shop, home and the label hang under the start menu, while the next button and the end
    // picture hang under the panel, so switching either parent hides or shows its whole group.
    void BuildUi() {
        auto child = [](Engine::GameObject& parent,
                        const std::string& name) -> Engine::GameObject& {
            Engine::GameObject& object = Engine::GameObject::Create(name);
            object.transform().SetParent(&parent.transform());
            return object;
        };
        startMenu = &Engine::GameObject::Create("StartMenu");
        label = &child(*startMenu, "LevelText").AddComponent<Engine::Text>();
        start = &child(*startMenu, "StartButton").AddComponent<Engine::Button>();
        shop = &child(*startMenu, "ShopButton").AddComponent<Engine::Button>();
        home = &child(*startMenu, "HomeButton").AddComponent<Engine::Button>();
        panel = &Engine::GameObject::Create("WinLosePanel");
        endImage = &child(*panel, "EndPicture").AddComponent<Engine::RawImage>();
        Engine::GameObject& button = child(*panel, "NextButton");
        panelButton = &button.AddComponent<Engine::Button>();
        panelButtonImage = &button.AddComponent<Engine::RawImage>();
        // Hidden last, once its children are in place. Tests take an active panel as the sign that
        // a decision was shown.
        panel->SetActive(false);
    }

    // 20 cells of 400 / 20 = 20 m a side, laid out from the corner with the smallest x and z.
    static Engine::MeshPtr PlaneMesh() {
        const int cells = 20;
        return Engine::GridMesh(cells, cells, kSize / cells, {kMinX, kMinZ}, "Plane");
    }

    // The chosen player car (the one the interactor holds).
    FourWheelCar* Player() const { return interactor->m_carToInteractWith.Get(); }
    // Takes a plain component, so a Police or a FourWheelCar will do. The velocity is cleared so
    // that the car does not carry its old motion to the new spot; rotation and spin stay as they
    // were.
    static void Place(Engine::Component& car, const glm::vec3& position) {
        car.transform().SetPosition(position);
        if (auto* body = car.gameObject().GetComponent<Engine::Rigidbody>()) {
            body->SetVelocity({0, 0, 0});
        }
    }
    // Clicks start: the chase begins.
    void StartLevel() { start->Click(); }
    // Looks at root objects only, so an explosion parented to something else would not be counted.
    int Explosions() const {
        int count = 0;
        for (Engine::GameObject* root : runtime_scene_roots()) {
            count += root->name() == "Explosion" ? 1 : 0;
        }
        return count;
    }
    std::vector<Engine::GameObject*> runtime_scene_roots() const {
        return Engine::SceneManager::GetActiveScene().GetRootGameObjects();
    }
    // Reads the log instead of the panel, because repeated reports leave the panel looking the
    // same: two WinLose calls give 2 here.
    int Ends() const { return log.Count(Engine::Log::Level::Info, "End"); }

    Options opts;
    int levelIndex = -1;
    // Never reset within a test, so it tells a reload from a level that merely kept running.
    int builds = 0;
    Brimvale::Core::UserInput::FourWheelCarInteractor* interactor = nullptr;
    LevelManager* manager = nullptr;
    ZoneOfDeath* zone = nullptr;
    // Entries stay in place when a test destroys a car, so hold an Engine::Ref to ask afterwards
    // whether it is gone. The same goes for police.
    std::vector<FourWheelCar*> playerCars;
    std::vector<Police*> police;
    Engine::GameObject* startMenu = nullptr;
    Engine::GameObject* panel = nullptr;
    Engine::Text* label = nullptr;
    Engine::Button* start = nullptr;
    Engine::Button* shop = nullptr;
    Engine::Button* home = nullptr;
    Engine::Button* panelButton = nullptr;
    Engine::RawImage* endImage = nullptr;
    Engine::RawImage* panelButtonImage = nullptr;
};

} // namespace Testing
